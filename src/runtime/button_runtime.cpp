#include "runtime/button_runtime.h"

namespace mdx {

ButtonRuntime::ButtonRuntime(ButtonRuntimeSetup setup)
    : macros_(setup.macros),
      store_(setup.configPath, std::move(setup.currentConfig)),
      launcher_(setup.configPath),
      reader_(state_, setup.profile),
      executor_(
          {state_, setup.profile, macros_, output_, store_, launcher_, setup.notifier, timer_}) {}

void ButtonRuntime::start() {
    state_.reset();
    reader_.start();
    executor_.start();
}

void ButtonRuntime::attach(DeviceLink& link) {
    output_.attach(link);
    if (Transport* transport = link.transport()) {
        reader_.attach(*transport);
    }
}

void ButtonRuntime::stop() {
    reader_.stop();
    executor_.stop();
}

}  // namespace mdx
