/*
 * Chooses the per-user folder for runtime files, creates it and checks who can get at it.
 * runtimeDir() takes the path from runtimeDirLocation(), which falls back to userCacheDir(), and
 * passes it to ensurePrivateDir(). privateDirProblem() inspects a folder without changing it.
 */
#include "system/runtime_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mdx {

namespace {

Status failure(const std::filesystem::path& dir, const std::string& what) {
    return Status::error("runtime folder " + dir.string() + ": " + what);
}

}  // namespace

Status ensurePrivateDir(const std::filesystem::path& dir) {
    // An existing entry is no failure yet, since the checks below decide whether it can be used.
    // Only the last path component is created, so a missing parent ends in an error.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return failure(dir, std::strerror(errno));
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link is refused as "not a folder" even when it
    // points to one.
    if (::lstat(dir.c_str(), &info) != 0) {
        return failure(dir, std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        return failure(dir, "not a folder");
    }
    if (info.st_uid != ::getuid()) {
        return failure(dir, "owned by another user");
    }
    // Mode 0755 leaves 055 under this mask and is tightened to 0700; a folder that is already 0700
    // is left untouched.
    if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        return failure(dir, std::strerror(errno));
    }
    return {};
}

Status privateDirProblem(const std::filesystem::path& dir) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        // A missing folder is no problem, because runtimeDir() would create it.
        return errno == ENOENT ? Status() : failure(dir, std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        return failure(dir, "not a folder");
    }
    if (info.st_uid != ::getuid()) {
        return failure(dir, "owned by another user");
    }
    if ((info.st_mode & 022) != 0) {
        return failure(dir, "writable by group or others");
    }
    return {};
}

Result<std::filesystem::path> runtimeDirLocation() {
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    // An empty or relative value counts as unset, so the result does not depend on the current
    // folder.
    if (base != nullptr && base[0] == '/') {
        return std::filesystem::path(base) / "mdx-gmouse";
    }
    Result<std::filesystem::path> cache = userCacheDir();
    if (!cache) {
        return cache.status();
    }
    return *cache / "mdx-gmouse-runtime";
}

Result<std::filesystem::path> runtimeDir() {
    Result<std::filesystem::path> dir = runtimeDirLocation();
    if (!dir) {
        return dir;
    }
    if (Status usable = ensurePrivateDir(*dir); !usable) {
        return usable;
    }
    return dir;
}

Result<std::filesystem::path> userCacheDir() {
    std::filesystem::path dir;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        dir = cache;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        // Tested again because the password database may have no entry for the user, or one
        // without an absolute path.
        if (home == nullptr || home[0] != '/') {
            return Status::error("neither XDG_RUNTIME_DIR nor a home folder is known");
        }
        dir = std::filesystem::path(home) / ".cache";
    }
    // A cache folder that is missing is created as the base directory rules ask: private.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return Status::error("cache folder " + dir.string() + ": " + std::strerror(errno));
    }
    return dir;
}

}  // namespace mdx
