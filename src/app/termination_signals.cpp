/*
 * Carries a Unix signal out of its handler into the Qt event loop through a non-blocking socket
 * pair. The handler writes the signal number as one byte, the notifier wakes on the read end, and
 * readPipe emits one terminationRequested for each byte. signalFd is set before the handlers are
 * installed and cleared after they are removed.
 */
#include "app/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <utility>

#include "system/unix_socket.h"

namespace mdx::app {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The handler cannot reach the object: the one instance lends it its write end here.
int signalFd = -1;
struct sigaction previous[kSignals.size()];

void onSignal(int signalNumber) {
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const auto byte = static_cast<std::uint8_t>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(signalFd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    std::optional<SocketPair> ends = socketPair(SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (!ends) {
        // notifier_ stays null here, which tells the destructor that no handlers were installed.
        return;
    }
    readEnd_ = std::move(ends->first);
    writeEnd_ = std::move(ends->second);
    signalFd = writeEnd_.get();
    notifier_ = new QSocketNotifier(readEnd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &action, &previous[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &previous[i], nullptr);
    }
    // Deleted by hand, because QObject would delete its children only after the member readEnd_ is
    // gone.
    delete notifier_;
    signalFd = -1;
}

void TerminationSignals::readPipe() {
    std::uint8_t byte = 0;
    // Drains the bytes that are waiting; on an empty non-blocking socket read returns -1 and ends
    // the loop.
    while (read(readEnd_.get(), &byte, 1) == 1) {
        emit terminationRequested(byte);
    }
}

}  // namespace mdx::app
