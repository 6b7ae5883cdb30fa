#include "system/instance_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "system/window_instance.h"

namespace mdx {

namespace {

// Taking the lock and naming the holder are one step for other starts: a record lock (OFD, on
// byte 0; independent of the flock) is held around both, and around reading the name, so a
// start never reads the name of an earlier holder while a new one is taking over.
bool setClaim(int fd, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    while (::fcntl(fd, F_OFD_SETLKW, &range) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool running(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// The holder the file names; read under the claim.
InstanceHolder readHolder(int fd) {
    std::array<char, 64> bytes{};
    const ssize_t size = ::pread(fd, bytes.data(), bytes.size(), 0);
    const std::string_view text(bytes.data(), size > 0 ? std::size_t(size) : 0);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return {};
    }
    pid_t pid = 0;
    std::from_chars(text.data() + space + 1, text.data() + text.size(), pid);
    const std::string_view kind = text.substr(0, space);
    if ((kind != InstanceLock::kWindow && kind != InstanceLock::kRun) || !running(pid)) {
        return {};
    }
    return {std::string(kind), pid};
}

std::filesystem::path lockFile(const std::filesystem::path& dir) {
    return dir / std::string(window_instance::kLockFile);
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& dir, std::string_view kind) {
    const std::filesystem::path file = lockFile(dir);
    fd_.reset(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_.valid() || !setClaim(fd_.get(), F_WRLCK)) {
        error_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        fd_.reset();
        return;
    }
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
        const std::string record = std::string(kind) + ' ' + std::to_string(::getpid()) + '\n';
        // Without the name the lock still excludes; a refused start then cannot name it.
        [[maybe_unused]] const int cleared = ::ftruncate(fd_.get(), 0);
        [[maybe_unused]] const ssize_t written =
            ::pwrite(fd_.get(), record.data(), record.size(), 0);
        state_ = State::Held;
    } else if (errno == EWOULDBLOCK) {
        holder_ = readHolder(fd_.get());
        state_ = State::TakenByOther;
    } else {
        error_ = "cannot lock " + file.string() + ": " + std::strerror(errno);
    }
    setClaim(fd_.get(), F_UNLCK);
    if (state_ != State::Held) {
        fd_.reset();
    }
}

// Closing the descriptor releases the lock.
InstanceLock::~InstanceLock() = default;

std::string InstanceLock::holderText() const {
    if (holder_.kind.empty()) {
        return "another instance";
    }
    return holder_.kind + ", process " + std::to_string(holder_.pid);
}

std::optional<InstanceHolder> findInstance(const std::filesystem::path& dir) {
    // Closing the descriptor also lets go of the probe's shared lock.
    const UniqueFd fd(::open(lockFile(dir).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::optional<InstanceHolder> holder;
    // A read lock on the claim keeps a start from taking over while the file is read.
    if (setClaim(fd.get(), F_RDLCK)) {
        if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            holder = readHolder(fd.get());
        }
        setClaim(fd.get(), F_UNLCK);
    }
    return holder;
}

}  // namespace mdx
