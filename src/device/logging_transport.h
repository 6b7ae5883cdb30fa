#pragma once

// A transport that writes every feature report sent and every input report delivered to a log
// file, one JSON object per line:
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

#include "device/transport.h"
#include "platform/status.h"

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

class LoggingTransport : public Transport {
  public:
    // Opens path for appending (creating it) and wraps inner. Returns null with an error when the
    // file cannot be opened.
    static std::unique_ptr<Transport> wrap(std::unique_ptr<Transport> inner,
                                           const std::string& path, Status& status,
                                           ReportLogClock clock = {});

    // Takes ownership of logFd, a descriptor open for appending.
    LoggingTransport(std::unique_ptr<Transport> inner, int logFd, ReportLogClock clock);
    ~LoggingTransport() override;
    LoggingTransport(const LoggingTransport&) = delete;
    LoggingTransport& operator=(const LoggingTransport&) = delete;

    std::size_t inputReportLength() const override { return inner_->inputReportLength(); }
    std::size_t featureReportLength() const override { return inner_->featureReportLength(); }
    bool sendFeatureReport(std::span<const std::uint8_t> report) override;
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override;
    void wake() override { inner_->wake(); }
    void setRemovalCallback(std::function<void()> onRemoved) override {
        inner_->setRemovalCallback(std::move(onRemoved));
    }

  private:
    void log(std::string_view direction, std::span<const std::uint8_t> report);

    std::unique_ptr<Transport> inner_;
    ReportLogClock clock_;
    std::mutex logLock_;  // keeps the lines of the sending and the reading thread whole
    int logFd_;
};

}  // namespace mdx
