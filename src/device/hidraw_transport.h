#pragma once

// The real mouse through Linux hidraw. Its two vendor collections may sit on one node (Linux
// puts every collection of a USB interface on one node) or on two; the report descriptor of
// each node says which. Features go out with HIDIOCSFEATURE, input reports come from read() on
// the node, and readInputReport blocks in poll() on the node and an eventfd for wake().

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/unique_fd.h"
#include "device/mouse_problem.h"
#include "device/transport.h"
#include "device/udev_enumerator.h"
#include "device/udev_monitor.h"
#include "system/poll_thread.h"

namespace mdx {

// Sends one feature report on a hidraw node; fails with the kernel's reason when it refuses it.
using FeatureSender = std::function<Status(int fd, std::span<const std::uint8_t> report)>;
Status sendHidrawFeature(int fd, std::span<const std::uint8_t> report);

// The opened nodes: inputFd and featureFd are the same descriptor when both collections share
// one node. The transport owns them.
struct HidrawNodes {
    int inputFd = -1;
    int featureFd = -1;
    std::size_t inputReportLength = 0;
    std::size_t featureReportLength = 0;
    // Without report IDs a node's input reports carry no ID byte; a 0 is put in front.
    bool inputHasReportIds = true;
};

class HidrawTransport : public Transport {
  public:
    // monitor may be null: a failing read then still tells of the removal. Destroy the
    // transport only after the thread reading from it has stopped (wake() it, then join it).
    HidrawTransport(HidrawNodes nodes, std::unique_ptr<RemovalMonitor> monitor,
                    FeatureSender sendFeature = sendHidrawFeature);
    ~HidrawTransport() override;
    HidrawTransport(const HidrawTransport&) = delete;
    HidrawTransport& operator=(const HidrawTransport&) = delete;

    std::size_t inputReportLength() const override { return nodes_.inputReportLength; }
    std::size_t featureReportLength() const override { return nodes_.featureReportLength; }
    [[nodiscard]] Status sendFeatureReport(std::span<const std::uint8_t> report) override;
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override;
    void wake() override;
    // If the mouse is already gone, onRemoved runs at once on the calling thread.
    void setRemovalCallback(std::function<void()> onRemoved) override;

  private:
    // Takes the first sign of removal, from udev or from the reader, and reports it once.
    PollThread::Next watchForRemoval(const pollfd& ready);
    void markRemoved();
    void deliverRemoval();

    HidrawNodes nodes_;
    std::unique_ptr<RemovalMonitor> monitor_;
    FeatureSender sendFeature_;
    UniqueFd inputNode_;
    UniqueFd featureNode_;                  // empty when the input node carries the features
    std::vector<std::uint8_t> readBuffer_;  // only the reading thread uses it
    UniqueFd wakeFd_;                       // eventfd: wake() makes readInputReport return Woken
    UniqueFd removedFd_;                    // eventfd: set once the mouse is gone, never cleared
    std::atomic<bool> removed_{false};
    std::mutex callbackLock_;
    std::function<void()> onRemoved_;  // guarded by callbackLock_
    bool removalDelivered_ = false;    // guarded by callbackLock_
    PollThread watcher_;
};

// What opening the real mouse needs from the system; tests replace every piece.
struct HidrawSystem {
    std::unique_ptr<HidrawEnumerator> enumerator;
    std::function<int(const std::string& devnode)> openNode;  // a descriptor, or -1 and errno
    FeatureSender sendFeature;
    std::function<std::unique_ptr<RemovalMonitor>(std::vector<std::string> devnodes)> watchRemoval;
};
HidrawSystem linuxHidrawSystem();

// The udev rule that lets the user of the desktop open the mouse's nodes.
inline constexpr std::string_view kUdevRuleName = "70-mdx-gmouse.rules";

// Finds the mouse (vendor 0x18F8, product 0x1286) among the hidraw nodes, picks the node of
// each vendor collection and opens them. Says why there is no transport when there is no node
// of the mouse, no node carries both collections' reports or a node cannot be opened.
MouseOpening openHidrawMouse(HidrawSystem system);
MouseOpening openHidrawMouse();

}  // namespace mdx
