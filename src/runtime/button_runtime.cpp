/*
 * Wires the runtime's parts together and passes start, attach and stop on to them.
 */
#include "runtime/button_runtime.h"

namespace mdx {

ButtonRuntime::ButtonRuntime(ButtonRuntimeSetup setup)
    : macros_(setup.macros),
      store_(setup.configPath, std::move(setup.currentConfig), std::move(setup.dpiFollowed)),
      launcher_(setup.configPath),
      reader_(state_, setup.profile),
      executor_(
          {state_, setup.profile, macros_, output_, store_, launcher_, setup.notifier, timer_}),
      workers_(state_, reader_, executor_) {}

void ButtonRuntime::start() {
    // Flags are cleared while no worker runs yet.
    state_.reset();
    workers_.start();
}

void ButtonRuntime::attach(DeviceLink& link) {
    // Output is attached before the workers can read, so the first press already has a link to
    // send through.
    output_.attach(link);
    if (Transport* transport = link.transport()) {
        workers_.attach(*transport);
    }
}

void ButtonRuntime::stop() {
    workers_.stop();
}

}  // namespace mdx
