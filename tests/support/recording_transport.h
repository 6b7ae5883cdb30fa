#pragma once

// A transport that keeps every feature report it is given, for tests of what goes on the wire.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "device/transport.h"

namespace mdx::test {

using Bytes = std::vector<std::uint8_t>;

// The reports, shared with the test after the transport itself was handed over.
struct ReportRecord {
    std::mutex lock;
    std::vector<Bytes> featureReports;
    std::deque<Bytes> inputReports;     // handed out one per read; then reads report Gone
    bool refuseFeatureReports = false;  // the mouse refuses (and the record skips) every report
    // The mouse refuses only the report given at this position (0 the first one given).
    std::optional<std::size_t> refuseReportAt;
    std::size_t featureReportsGiven = 0;

    std::vector<Bytes> take() {
        std::lock_guard guard(lock);
        return std::exchange(featureReports, {});
    }
};

class RecordingTransport : public Transport {
  public:
    explicit RecordingTransport(std::shared_ptr<ReportRecord> record, std::size_t featureLength = 8,
                                std::size_t inputLength = 8)
        : record_(std::move(record)), featureLength_(featureLength), inputLength_(inputLength) {}

    std::size_t inputReportLength() const override { return inputLength_; }
    std::size_t featureReportLength() const override { return featureLength_; }
    Status sendFeatureReport(std::span<const std::uint8_t> report) override {
        std::lock_guard guard(record_->lock);
        const std::size_t position = record_->featureReportsGiven++;
        if (record_->refuseFeatureReports || record_->refuseReportAt == position) {
            return Status::error("refused by the test");
        }
        record_->featureReports.emplace_back(report.begin(), report.end());
        return {};
    }
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override {
        std::lock_guard guard(record_->lock);
        if (record_->inputReports.empty()) {
            return ReadResult::Gone;
        }
        report = std::move(record_->inputReports.front());
        record_->inputReports.pop_front();
        return ReadResult::Report;
    }
    void wake() override {}
    void setRemovalCallback(std::function<void()>) override {}

  private:
    std::shared_ptr<ReportRecord> record_;
    std::size_t featureLength_;
    std::size_t inputLength_;
};

}  // namespace mdx::test
