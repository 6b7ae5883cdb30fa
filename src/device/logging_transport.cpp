#include "device/logging_transport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace mdx {

namespace {

const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// 0, or the errno of the failed write.
int writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return ENOSPC;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// A log goes to a regular file, or to /dev/null or /dev/full (a log thrown away, a log whose
// writes fail). A FIFO, a terminal or another device could block the sending thread or take
// the lines as data of its own.
bool isLogTarget(const struct stat& info) {
    constexpr unsigned kMemoryDevices = 1;
    constexpr unsigned kNull = 3;
    constexpr unsigned kFull = 7;
    return S_ISREG(info.st_mode) ||
           (S_ISCHR(info.st_mode) && major(info.st_rdev) == kMemoryDevices &&
            (minor(info.st_rdev) == kNull || minor(info.st_rdev) == kFull));
}

}  // namespace

void ReportLogError::set(const Status& error) {
    std::function<void(const Status&)> listener;
    {
        std::lock_guard lock(lock_);
        if (!error_.ok()) {
            return;
        }
        error_ = error;
        listener = listener_;
    }
    if (listener) {
        listener(error);
    }
}

Status ReportLogError::get() const {
    std::lock_guard lock(lock_);
    return error_;
}

void ReportLogError::setListener(std::function<void(const Status&)> listener) {
    std::lock_guard lock(lock_);
    listener_ = std::move(listener);
}

std::chrono::steady_clock::time_point ReportLogClock::programStartTime() {
    return kProgramStart;
}

std::string reportLogLine(std::chrono::microseconds sinceStart, std::string_view direction,
                          std::span<const std::uint8_t> report) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line = "{\"t_us\": " + std::to_string(sinceStart.count()) + ", \"dir\": \"";
    line += direction;
    line += "\", \"data\": \"";
    for (std::uint8_t byte : report) {
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0x0F];
    }
    line += "\"}\n";
    return line;
}

Result<std::unique_ptr<Transport>> LoggingTransport::wrap(std::unique_ptr<Transport> inner,
                                                          const std::string& path,
                                                          ReportLogClock clock,
                                                          std::shared_ptr<ReportLogError> errors) {
    const auto notAFile = [&path] {
        return Status::error("the report log " + path + " is not a regular file");
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !isLogTarget(info)) {
        return notAFile();
    }
    // O_NONBLOCK: should a FIFO take the file's place meanwhile, the open fails instead of
    // waiting for a reader.
    UniqueFd fd(::open(path.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    if (!fd.valid()) {
        return Status::error("cannot open the report log " + path + ": " + std::strerror(errno));
    }
    if (::fstat(fd.get(), &info) != 0 || !isLogTarget(info)) {
        return notAFile();
    }
    return std::unique_ptr<Transport>(std::make_unique<LoggingTransport>(
        std::move(inner), std::move(fd), path, std::move(clock), std::move(errors)));
}

LoggingTransport::LoggingTransport(std::unique_ptr<Transport> inner, UniqueFd logFd,
                                   std::string path, ReportLogClock clock,
                                   std::shared_ptr<ReportLogError> errors)
    : inner_(std::move(inner)),
      path_(std::move(path)),
      clock_(std::move(clock)),
      errors_(errors ? std::move(errors) : std::make_shared<ReportLogError>()),
      logFd_(std::move(logFd)) {}

Status LoggingTransport::sendFeatureReport(std::span<const std::uint8_t> report) {
    // Only what the mouse took: a log of refused reports would show settings it never got.
    Status sent = inner_->sendFeatureReport(report);
    if (sent) {
        log("feature", report);
    }
    return sent;
}

ReadResult LoggingTransport::readInputReport(std::vector<std::uint8_t>& report) {
    const ReadResult result = inner_->readInputReport(report);
    if (result == ReadResult::Report) {
        log("input", report);
    }
    return result;
}

void LoggingTransport::log(std::string_view direction, std::span<const std::uint8_t> report) {
    std::lock_guard lock(logLock_);
    if (!logFd_.valid()) {
        return;
    }
    // The time is read under the lock so that the lines are in time order.
    const auto sinceStart =
        std::chrono::duration_cast<std::chrono::microseconds>(clock_.now() - clock_.start);
    if (const int error = writeAll(logFd_.get(), reportLogLine(sinceStart, direction, report))) {
        // The mouse must keep working; the log stops here and its owner reports why.
        logFd_.reset();
        errors_->set(
            Status::error("cannot write the report log " + path_ + ": " + std::strerror(error)));
    }
}

}  // namespace mdx
