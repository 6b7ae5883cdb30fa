#pragma once

// What a test of a resident session needs around it: a data folder holding the shipped
// config.ini and macro files, a private runtime folder for the sockets, named in
// XDG_RUNTIME_DIR while the object lives, and no real mouse.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "device/mouse_problem.h"
#include "source_paths.h"

namespace mdx::test {

inline void copyShippedDataFiles(const std::filesystem::path& data) {
    std::filesystem::create_directories(data);
    const std::filesystem::path res = std::filesystem::path(MDX_SOURCE_DIR) / "res";
    for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
        std::filesystem::copy_file(res / file, data / file);
    }
}

class ScopedRuntimeDir {
  public:
    explicit ScopedRuntimeDir(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        if (const char* saved = std::getenv("XDG_RUNTIME_DIR")) {
            saved_ = saved;
        }
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    ~ScopedRuntimeDir() {
        if (saved_) {
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
    ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;

  private:
    std::optional<std::string> saved_;
};

// The opener of the real mouse in a session that must use the simulated one.
inline MouseOpening noRealMouse() {
    return {nullptr, MouseProblem::other("no mouse in this test")};
}

}  // namespace mdx::test
