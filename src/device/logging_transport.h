#pragma once

// A transport that writes every feature report the mouse accepted and every input report
// delivered to a log file, one JSON object per line:
//   {"t_us": 1234, "dir": "feature", "data": "0710010000000000"}
// t_us counts microseconds on the steady clock since the program started; data is the whole
// report in lower-case hex. Works on top of either backend.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/unique_fd.h"
#include "device/transport.h"

namespace mdx {

// When the log's clock starts and how it reads the time; tests replace both.
struct ReportLogClock {
    std::chrono::steady_clock::time_point start = programStartTime();
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;

    // The steady time at which the program started (taken when it was loaded).
    static std::chrono::steady_clock::time_point programStartTime();
};

// The line written for one report, with its newline.
std::string reportLogLine(std::chrono::microseconds sinceStart, std::string_view direction,
                          std::span<const std::uint8_t> report);

// The first error in writing a report log. The log stops at it (the mouse keeps working); the
// command that asked for the log reads it to fail, and a resident one is told once as it
// happens. Thread-safe: the sending and the reading thread both write the log.
class ReportLogError {
  public:
    // Keeps the first error and calls the listener with it; later errors are dropped.
    void set(const Status& error);
    // Ok while every line was written.
    Status get() const;
    // Called once, on the thread whose write failed, when the error occurs.
    void setListener(std::function<void(const Status&)> listener);

  private:
    mutable std::mutex lock_;
    Status error_;
    std::function<void(const Status&)> listener_;
};

class LoggingTransport : public Transport {
  public:
    // Opens path for appending (creating it) and wraps inner; fails at once when the file
    // cannot be opened or is not a regular file (/dev/null and /dev/full are taken too). A
    // later write error goes to errors (when given).
    static Result<std::unique_ptr<Transport>> wrap(
        std::unique_ptr<Transport> inner, const std::string& path, ReportLogClock clock = {},
        std::shared_ptr<ReportLogError> errors = nullptr);

    // logFd is open for appending.
    LoggingTransport(std::unique_ptr<Transport> inner, UniqueFd logFd, std::string path,
                     ReportLogClock clock, std::shared_ptr<ReportLogError> errors);
    LoggingTransport(const LoggingTransport&) = delete;
    LoggingTransport& operator=(const LoggingTransport&) = delete;

    std::size_t inputReportLength() const override { return inner_->inputReportLength(); }
    std::size_t featureReportLength() const override { return inner_->featureReportLength(); }
    [[nodiscard]] Status sendFeatureReport(std::span<const std::uint8_t> report) override;
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override;
    void wake() override { inner_->wake(); }
    void setRemovalCallback(std::function<void()> onRemoved) override {
        inner_->setRemovalCallback(std::move(onRemoved));
    }

  private:
    void log(std::string_view direction, std::span<const std::uint8_t> report);

    std::unique_ptr<Transport> inner_;
    std::string path_;
    ReportLogClock clock_;
    std::shared_ptr<ReportLogError> errors_;
    std::mutex logLock_;  // keeps the lines of the sending and the reading thread whole
    UniqueFd logFd_;      // closed once a write failed
};

}  // namespace mdx
