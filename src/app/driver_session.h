#pragma once

// What the window needs of the mouse and of the worker threads. The device and runtime parts
// implement it; the window only decides when each call happens.

namespace mdx::app {

class DriverSession {
  public:
    virtual ~DriverSession() = default;

    // Clears the runtime's shared flags and starts the device event reader and the action
    // executor. They wait for the mouse until it is open.
    virtual void startWorkers() = 0;
    // Finds and opens the mouse; false when no mouse is plugged in.
    virtual bool openDevice() = 0;
    // Sends the current profile to the mouse and sets the desktop's pointer speed and wheel lines.
    virtual void applyProfile() = 0;
    // The exit report (0x20) when the mouse is open, then the desktop's pointer speed back to 10
    // when it can be read.
    virtual void exitDevice() = 0;
    // Stops and joins the worker threads.
    virtual void stopWorkers() = 0;
};

// The session of a build or a test without the device part: a mouse that is always there and
// does nothing.
class IdleDriverSession final : public DriverSession {
  public:
    void startWorkers() override {}
    bool openDevice() override { return true; }
    void applyProfile() override {}
    void exitDevice() override {}
    void stopWorkers() override {}
};

}  // namespace mdx::app
