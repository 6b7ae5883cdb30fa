#include "ini/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/unique_fd.h"
#include "ini/file_counters.h"

namespace mdx {
namespace {

std::string describe(const std::filesystem::path& path, const char* what, int error) {
    return "cannot " + std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string temporaryPrefix(const std::filesystem::path& file) {
    return "." + file.filename().string() + ".tmp";
}

// A fresh name in the folder of the file; O_EXCL on open makes a collision fail, not clobber.
std::filesystem::path temporaryName(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    return folderOf(file) / (temporaryPrefix(file) + std::to_string(::getpid()) + "." +
                             std::to_string(counter.fetch_add(1)));
}

// Creates a temporary file for the write and names it in `temporary`. A name can be taken by
// what a killed writer left behind under the pid this process has now (cleaning leaves the
// names of living processes alone): the next name is tried then.
int createTemporary(const std::filesystem::path& file, std::filesystem::path& temporary) {
    constexpr int kAttempts = 64;
    int fd = -1;
    for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(file);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    return fd;
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The writer's pid of a temporary name of file ("<prefix><pid>.<n>"), or 0 for any other name.
pid_t writerOf(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return 0;
    }
    name.remove_prefix(prefix.size());
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || !allDigits(name.substr(0, dot)) ||
        !allDigits(name.substr(dot + 1))) {
        return 0;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dot, pid);
    return error == std::errc() && end == name.data() + dot ? pid : 0;
}

bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void removeStaleTemporaries(const std::filesystem::path& file) {
    const std::string prefix = temporaryPrefix(file);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folderOf(file), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const pid_t writer = writerOf(name, prefix);
        if (writer > 0 && writer != ::getpid() && processGone(writer)) {
            ::unlink(it->path().c_str());
        }
    }
}

std::filesystem::path writeTarget(const std::filesystem::path& file) {
    // Follows a chain of links (also one to a file not yet created); 40 as the kernel does.
    std::filesystem::path target = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) {
            break;
        }
        target = next.is_absolute() ? next : folderOf(target) / next;
    }
    return target;
}

Status replaceFile(const std::filesystem::path& requested, std::string_view bytes) {
    const std::filesystem::path file = writeTarget(requested);
    struct stat old {};
    const bool exists = ::stat(file.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        return Status::error(file.string() + " is a folder");
    }
    if (exists && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
        return Status::error(describe(file, "write", errno));
    }
    struct stat folder {};
    if (::stat(folderOf(file).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        return Status::error("the folder of " + file.string() + " does not exist");
    }

    removeStaleTemporaries(file);
    std::filesystem::path temporary;
    UniqueFd out(createTemporary(file, temporary));
    if (out.get() < 0) {
        return Status::error(describe(file, "write", errno));
    }
    const auto fail = [&](const char* what) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Status::error(describe(file, what, error));
    };
    if (exists) {
        // Keeps the owner when root writes a user's file (sudo); others cannot give files
        // away, and for them the new file is theirs anyway.
        [[maybe_unused]] const int owned = ::fchown(out.get(), old.st_uid, old.st_gid);
        if (::fchmod(out.get(), old.st_mode & 07777) != 0) {
            return fail("keep the permissions of");
        }
    }
    if (!writeAll(out.get(), bytes) || ::fsync(out.get()) != 0 || out.close() != 0) {
        return fail("write");
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        return fail("replace");
    }
    fileCounters().replacements.fetch_add(1, std::memory_order_relaxed);
    // The rename is only durable once the folder is on disk too.
    UniqueFd dir(::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
    return {};
}

// A folder this process holds or waits for. Entries are never removed, as waiting threads
// refer to them; a process locks only a few folders.
struct HeldFolder {
    std::thread::id owner;
    int depth = 0;
    UniqueFd fd;
};

namespace {

struct HeldFolders {
    std::mutex lock;
    std::condition_variable released;
    // By device and inode: two paths may name one folder.
    std::map<std::pair<dev_t, ino_t>, HeldFolder> folders;  // guarded by lock
};

HeldFolders& heldFolders() {
    static HeldFolders held;
    return held;
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& file) {
    const std::filesystem::path path = folderOf(writeTarget(file));
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat identity {};
    if (fd.get() < 0 || ::fstat(fd.get(), &identity) != 0) {
        status_ = Status::error(errno == ENOENT || errno == ENOTDIR
                                    ? "the folder of " + file.string() + " does not exist"
                                    : describe(path, "open", errno));
        return;
    }
    HeldFolders& held = heldFolders();
    std::unique_lock guard(held.lock);
    HeldFolder& folder = held.folders[{identity.st_dev, identity.st_ino}];
    if (folder.depth > 0 && folder.owner == std::this_thread::get_id()) {
        ++folder.depth;
        folder_ = &folder;
        return;
    }
    held.released.wait(guard, [&] { return folder.depth == 0; });
    folder.owner = std::this_thread::get_id();
    folder.depth = 1;
    guard.unlock();
    // Other processes are waited for without the map's lock: this thread owns the entry now.
    int locked = 0;
    while ((locked = ::flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    const int error = errno;
    guard.lock();
    if (locked != 0) {
        status_ = Status::error(describe(path, "lock", error));
        folder.depth = 0;
        held.released.notify_all();
        return;
    }
    folder.fd = std::move(fd);
    folder_ = &folder;
}

FolderLock::~FolderLock() {
    if (folder_ == nullptr) {
        return;
    }
    HeldFolders& held = heldFolders();
    std::lock_guard guard(held.lock);
    if (--folder_->depth > 0) {
        return;
    }
    folder_->fd.reset();  // releases the lock
    held.released.notify_all();
}

}  // namespace mdx
