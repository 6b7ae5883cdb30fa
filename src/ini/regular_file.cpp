/*
 * Opens the path once, then checks and reads it through that single descriptor, so the type and
 * size tests apply to the very file whose bytes are returned. Each refusal leaves through failed()
 * with a state, which problem() can later put into words. The size reported by fstat is only a
 * starting guess: the loop reads to the end of the file and enforces the limit itself.
 */
#include "ini/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"

namespace mdx {

std::string RegularFileRead::problem() const {
    switch (state) {
        case State::Read:
            return {};
        case State::Missing:
            return "does not exist";
        case State::Folder:
            return "is a folder, not a file";
        case State::NotRegular:
            return "is not a regular file";
        case State::Unreadable:
            return std::string("cannot be read: ") + std::strerror(error);
        case State::TooLarge:
            return "is too large";
    }
    return {};
}

namespace {

RegularFileRead failed(RegularFileRead::State state, int error = 0) {
    RegularFileRead read;
    read.state = state;
    read.error = error;
    return read;
}

}  // namespace

RegularFileRead readRegularFile(const std::filesystem::path& file, std::size_t maxBytes,
                                FinalLink link) {
    using State = RegularFileRead::State;
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (link == FinalLink::Refuse) {
        flags |= O_NOFOLLOW;
    }
    const UniqueFd open(::open(file.c_str(), flags));
    if (open.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return failed(State::Missing);
        }
        // With O_NOFOLLOW a link in the last place fails with ELOOP. When links are followed, the
        // same errno means too many of them and stays Unreadable.
        if (error == ELOOP && link == FinalLink::Refuse) {
            return failed(State::NotRegular);
        }
        return failed(State::Unreadable, error);
    }
    struct stat info {};
    if (::fstat(open.get(), &info) != 0) {
        return failed(State::Unreadable, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return failed(State::Folder);
    }
    if (!S_ISREG(info.st_mode)) {
        return failed(State::NotRegular);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return failed(State::TooLarge);
    }
    RegularFileRead read;
    read.opened = info;
    read.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t size = 0;
    for (;;) {
        // Only a read of 0 bytes proves the end, so a full buffer must grow first. A 10-byte file
        // gets 4106 bytes here and is cut back to 10 after the loop.
        if (size == read.bytes.size()) {
            if (size > maxBytes) {
                return failed(State::TooLarge);  // it grew while we read
            }
            read.bytes.resize(size + 4096);
        }
        const ssize_t got = ::read(open.get(), read.bytes.data() + size, read.bytes.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failed(State::Unreadable, errno);
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (size > maxBytes) {
        return failed(State::TooLarge);
    }
    read.bytes.resize(size);
    read.state = State::Read;
    // On failure the status is zeroed, so it cannot equal the one in opened.
    if (::fstat(open.get(), &read.closed) != 0) {
        read.closed = {};
    }
    return read;
}

}  // namespace mdx
