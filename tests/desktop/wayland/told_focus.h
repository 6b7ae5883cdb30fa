#pragma once

// What a focus source told its listener, in order, from the source's thread.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/focus_source.h"
#include "support/patience.h"

namespace mdx::test {

class ToldFocus {
  public:
    FocusListener listener() {
        return [this](const FocusedApplication& application) {
            std::lock_guard lock(mutex_);
            told_.push_back(application);
        };
    }
    std::vector<FocusedApplication> all() const {
        std::lock_guard lock(mutex_);
        return told_;
    }
    // The app_ids told; an empty one for "nothing in front".
    std::vector<std::string> appIds() const {
        std::vector<std::string> ids;
        for (const FocusedApplication& application : all()) {
            ids.push_back(application.appId);
        }
        return ids;
    }
    // Waits until count were told, doing step (if any) while it waits.
    bool awaitCount(std::size_t count, const std::function<void()>& step = {}) const {
        return waitUntil([&] {
            if (step) {
                step();
            }
            return all().size() >= count;
        });
    }

  private:
    mutable std::mutex mutex_;
    std::vector<FocusedApplication> told_;
};

}  // namespace mdx::test
