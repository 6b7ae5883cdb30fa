#include "app/single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include "system/window_instance.h"

namespace mdx::app {

namespace {

// A request line is one of the few words of system/window_instance.h.
constexpr qint64 kMaxRequestLine = 16;
constexpr int kAnswerTimeoutMs = 3000;
constexpr int kRetryDelayMs = 50;
// A peer has this long to send its request, and only so many peers are served at once: idle
// connections must not take the process's descriptors.
constexpr int kPeerDeadlineMs = 1000;
constexpr int kMaxPeers = 8;

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QByteArray lineOf(std::string_view word) {
    return QByteArray(word.data(), qsizetype(word.size())) + '\n';
}

// Only a process of this user may ask; the folder's mode already keeps others out, this guards
// against a folder whose mode was widened later.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const int fd = int(socket.socketDescriptor());
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path dir, QObject* parent)
    : QObject(parent), dir_(std::move(dir)) {}

SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
    }
}

SingleInstance::Role SingleInstance::start() {
    lock_ = std::make_unique<InstanceLock>(dir_, InstanceLock::kWindow);
    switch (lock_->state()) {
        case InstanceLock::State::Held:
            listen();
            return Role::Primary;
        case InstanceLock::State::NotAvailable:
            // Without a lock there is no way to tell who runs: run rather than refuse to start.
            error_ = QString::fromStdString(lock_->error());
            return Role::Primary;
        case InstanceLock::State::TakenByOther:
            break;
    }
    if (lock_->holderKind() == InstanceLock::kRun) {
        error_ =
            QStringLiteral("already running (%1)").arg(QString::fromStdString(lock_->holderText()));
        return Role::Refused;
    }
    askToShow();
    return Role::Secondary;
}

void SingleInstance::listen() {
    const QString path = toQString(socketPath());
    // Whatever is left at the path belongs to a program that no longer holds the lock.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        error_ = QStringLiteral("cannot listen on %1: %2").arg(path, server_->errorString());
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
}

void SingleInstance::serveConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket) || peers_ >= kMaxPeers) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++peers_;
        connect(socket, &QObject::destroyed, this, [this] { --peers_; });
        QTimer::singleShot(kPeerDeadlineMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequestLine) {
                    socket->abort();
                }
                return;
            }
            const QByteArray request = socket->readLine(kMaxRequestLine + 1);
            const bool show = request == lineOf(window_instance::kShowRequest);
            const bool quit = request == lineOf(window_instance::kQuitRequest);
            if (!show && !quit) {
                socket->abort();
                return;
            }
            // A quit is answered once the exit sequence has run, so that the caller knows the
            // mouse has its exit report.
            if (quit) {
                emit quitRequested();
            }
            socket->write(lineOf(window_instance::kReply));
            socket->flush();
            socket->disconnectFromServer();
            if (show) {
                emit showRequested();
            }
        });
    }
}

void SingleInstance::askToShow() {
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    QLocalSocket socket;
    // The running program takes the lock a moment before it listens.
    for (;;) {
        socket.connectToServer(toQString(socketPath()));
        if (socket.waitForConnected(int(deadline.remainingTime())) || deadline.hasExpired()) {
            break;
        }
        QThread::msleep(kRetryDelayMs);
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
        error_ =
            QStringLiteral("the running program does not answer: %1").arg(socket.errorString());
        return;
    }
    socket.write(lineOf(window_instance::kShowRequest));
    socket.waitForBytesWritten(int(deadline.remainingTime()));
    const QByteArray expected = lineOf(window_instance::kReply);
    QByteArray reply;
    while (
        reply.size() < expected.size() && !deadline.hasExpired() &&
        (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(deadline.remainingTime())))) {
        reply += socket.read(expected.size() - reply.size());
    }
    if (reply != expected) {
        error_ = QStringLiteral("the running program did not confirm");
    }
}

}  // namespace mdx::app
