#pragma once

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, the terminal closing) into a Qt signal on
// the user-interface thread, so that they end the program through exitProgram and the desktop's
// pointer speed is restored. The handler only writes to a pipe.

#include <QObject>

#include "base/unique_fd.h"

class QSocketNotifier;

namespace mdx::app {

class TerminationSignals : public QObject {
    Q_OBJECT

  public:
    // One object per process: it installs the handlers and restores the previous ones when
    // destroyed.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

  signals:
    void terminationRequested(int signalNumber);

  private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
    UniqueFd readEnd_;
    UniqueFd writeEnd_;  // written by the handler through signalFd
};

}  // namespace mdx::app
