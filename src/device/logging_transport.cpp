#include "device/logging_transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace mdx {

namespace {

const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // the log is a diagnostic aid: a full disk must not stop the mouse
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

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

std::unique_ptr<Transport> LoggingTransport::wrap(std::unique_ptr<Transport> inner,
                                                  const std::string& path, Status& status,
                                                  ReportLogClock clock) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        status = Status::error("cannot open the report log " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    status = Status();
    return std::make_unique<LoggingTransport>(std::move(inner), fd, std::move(clock));
}

LoggingTransport::LoggingTransport(std::unique_ptr<Transport> inner, int logFd,
                                   ReportLogClock clock)
    : inner_(std::move(inner)), clock_(std::move(clock)), logFd_(logFd) {}

LoggingTransport::~LoggingTransport() {
    ::close(logFd_);
}

bool LoggingTransport::sendFeatureReport(std::span<const std::uint8_t> report) {
    log("feature", report);
    return inner_->sendFeatureReport(report);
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
    // The time is read under the lock so that the lines are in time order.
    const auto sinceStart =
        std::chrono::duration_cast<std::chrono::microseconds>(clock_.now() - clock_.start);
    writeAll(logFd_, reportLogLine(sinceStart, direction, report));
}

}  // namespace mdx
