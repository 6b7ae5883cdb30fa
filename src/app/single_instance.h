#pragma once

// One running program per user. The first start holds the instance lock in the user's private
// runtime folder (system/instance_lock.h) and listens on a local socket beside it; a later
// start finds the lock taken, asks the running program through the socket to show its window,
// and ends; `quit` asks it through the same socket to end. When `mdx-gmouse run` holds the lock
// there is no window to show: the start is refused. The kernel drops the lock of a crashed
// program, so a stale socket never blocks a new start.

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "system/instance_lock.h"
#include "system/window_instance.h"

class QLocalServer;

namespace mdx::app {

class SingleInstance : public QObject {
    Q_OBJECT

  public:
    enum class Role {
        Primary,    // this process is the running program
        Secondary,  // another one runs; it was asked to show its window
        Refused,    // `mdx-gmouse run` runs; errorString names it
    };

    // dir must be a folder only the user can open (see system/runtime_dir.h).
    explicit SingleInstance(std::filesystem::path dir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock or, when another window holds it, asks that one to show its window
    // (waiting up to about three seconds for it to answer). The running one gives each caller
    // one second to ask and serves at most a few at a time; others are hung up on.
    Role start();

    // Why listening or asking failed (the role is still decided); empty when all went well.
    const QString& errorString() const { return error_; }

    std::filesystem::path socketPath() const {
        return dir_ / std::string(window_instance::kSocketFile);
    }
    std::filesystem::path lockPath() const {
        return dir_ / std::string(window_instance::kLockFile);
    }

  signals:
    // A later start asked this one to show and restore its window.
    void showRequested();
    // `mdx-gmouse quit` asked this one to end; the exit sequence must have run when the
    // connected slots return.
    void quitRequested();

  private:
    void listen();
    void askToShow();
    void serveConnection();

    std::filesystem::path dir_;
    std::unique_ptr<InstanceLock> lock_;
    int peers_ = 0;  // connections being served
    QLocalServer* server_ = nullptr;
    QString error_;
};

}  // namespace mdx::app
