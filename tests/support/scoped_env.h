/*
 * Saves the variable's previous state, applies the new one and restores the old one on
 * destruction.
 */
#pragma once

// Sets or unsets an environment variable for the life of the object.

#include <cstdlib>
#include <optional>
#include <string>

namespace mdx::test {

class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied, since the change in set() may invalidate getenv()'s pointer.
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Not copied: the caller's string must outlive the object.
    const char* name_;
    // No value means the variable was unset, unlike an empty string.
    std::optional<std::string> old_;
};

}  // namespace mdx::test
