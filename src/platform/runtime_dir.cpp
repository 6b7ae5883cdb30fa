/*
 * Chooses a per-user folder and accepts it only when it is a real directory that belongs to the
 * calling user and is closed to others. runtimeDir sets its output path before the checks run, so
 * callers must look at the returned status before they use it.
 */
#include "platform/runtime_dir.h"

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
    // An existing entry is no error yet; the checks below decide whether it will do.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return failure(dir, std::strerror(errno));
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link here is refused as not being a folder.
    if (::lstat(dir.c_str(), &info) != 0) {
        return failure(dir, std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        return failure(dir, "not a folder");
    }
    if (info.st_uid != ::getuid()) {
        return failure(dir, "owned by another user");
    }
    // 077 covers the group and other bits: mode 0755 leaves 055, so the folder is set to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        return failure(dir, std::strerror(errno));
    }
    return {};
}

Status runtimeDir(std::filesystem::path& dir) {
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    if (base != nullptr && base[0] == '/') {
        dir = std::filesystem::path(base) / "mdx-gmouse";
    } else {
        dir = "/tmp/mdx-gmouse-" + std::to_string(::getuid());
    }
    return ensurePrivateDir(dir);
}

}  // namespace mdx
