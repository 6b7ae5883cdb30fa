#include "device/hidraw_transport.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "device/report_descriptor.h"

namespace mdx {

namespace {

// HIDIOCSFEATURE carries the length in the 14 size bits of the ioctl number.
constexpr std::size_t kMaxFeatureBytes = (1u << 14) - 1;

int newEventFd() {
    return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void signal(int eventFd) {
    ::eventfd_write(eventFd, 1);
}

// Why a node of the mouse did not open. Without the udev rule only root may open hidraw nodes;
// saying so beats asking for a mouse that is plugged in. The check command tells the rest.
MouseProblem openProblem(const std::string& devnode, int error) {
    if (error == EACCES || error == EPERM) {
        return MouseProblem::noAccess(devnode);
    }
    return MouseProblem::other("cannot open " + devnode + ": " + std::strerror(error) +
                               " (`mdx-gmouse check` tells why and how to fix it)");
}

}  // namespace

Status sendHidrawFeature(int fd, std::span<const std::uint8_t> report) {
    if (report.empty() || report.size() > kMaxFeatureBytes) {
        return Status::error("a feature report of " + std::to_string(report.size()) +
                             " bytes cannot be sent");
    }
    if (::ioctl(fd, HIDIOCSFEATURE(report.size()), report.data()) < 0) {
        return Status::error(std::strerror(errno));
    }
    return {};
}

HidrawTransport::HidrawTransport(HidrawNodes nodes, std::unique_ptr<RemovalMonitor> monitor,
                                 FeatureSender sendFeature)
    : nodes_(nodes),
      monitor_(std::move(monitor)),
      sendFeature_(std::move(sendFeature)),
      inputNode_(nodes.inputFd),
      featureNode_(nodes.featureFd != nodes.inputFd ? nodes.featureFd : -1),
      readBuffer_(kMaxReportBytes + 1),
      wakeFd_(newEventFd()),
      removedFd_(newEventFd()) {
    // poll() says when to read; a read must never block past a wake().
    const int flags = ::fcntl(nodes_.inputFd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(nodes_.inputFd, F_SETFL, flags | O_NONBLOCK);
    }
    // Without the watcher (no descriptor left for its eventfd) a failing read still tells the
    // reader of the removal.
    [[maybe_unused]] const Status watching = watcher_.start(
        {{{monitor_ ? monitor_->fd() : -1, POLLIN, 0}, {removedFd_.get(), POLLIN, 0}}},
        [this](const pollfd& ready) { return watchForRemoval(ready); });
}

// Destroyed from the removal callback, the watcher is let go: it returns at once.
HidrawTransport::~HidrawTransport() {
    watcher_.stop();
}

Status HidrawTransport::sendFeatureReport(std::span<const std::uint8_t> report) {
    if (removed_) {
        return Status::error("the mouse is gone");
    }
    return sendFeature_(nodes_.featureFd, report);
}

ReadResult HidrawTransport::readInputReport(std::vector<std::uint8_t>& report) {
    enum { Wake, Removed, Node };
    pollfd fds[] = {
        {wakeFd_.get(), POLLIN, 0}, {removedFd_.get(), POLLIN, 0}, {nodes_.inputFd, POLLIN, 0}};
    const std::size_t offset = nodes_.inputHasReportIds ? 0 : 1;
    readBuffer_[0] = 0;
    for (;;) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadResult::Gone;
        }
        if (fds[Wake].revents & POLLIN) {
            eventfd_t count = 0;
            ::eventfd_read(wakeFd_.get(), &count);
            return ReadResult::Woken;
        }
        if (fds[Removed].revents) {
            return ReadResult::Gone;
        }
        if (fds[Node].revents == 0) {
            continue;
        }
        const ssize_t n =
            ::read(nodes_.inputFd, readBuffer_.data() + offset, readBuffer_.size() - offset);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            // hidraw fails reads with EIO or ENODEV once the device is unplugged.
            markRemoved();
            return ReadResult::Gone;
        }
        const std::size_t received = static_cast<std::size_t>(n) + offset;
        report.assign(nodes_.inputReportLength, 0);
        std::copy_n(readBuffer_.begin(), std::min(received, report.size()), report.begin());
        return ReadResult::Report;
    }
}

void HidrawTransport::wake() {
    signal(wakeFd_.get());
}

void HidrawTransport::setRemovalCallback(std::function<void()> onRemoved) {
    std::unique_lock lock(callbackLock_);
    onRemoved_ = std::move(onRemoved);
    if (removed_ && !removalDelivered_ && onRemoved_) {
        removalDelivered_ = true;
        auto callback = onRemoved_;
        lock.unlock();
        callback();
    }
}

void HidrawTransport::markRemoved() {
    if (!removed_.exchange(true)) {
        signal(removedFd_.get());
    }
}

PollThread::Next HidrawTransport::watchForRemoval(const pollfd& ready) {
    if (ready.fd != removedFd_.get()) {
        if ((ready.revents & POLLIN) == 0) {
            return PollThread::Next::Forget;  // a broken monitor: the reader still notices
        }
        if (!monitor_->takeEvent()) {
            return PollThread::Next::Continue;
        }
        markRemoved();
    }
    deliverRemoval();
    // The callback may have destroyed the transport: nothing of it is touched from here on.
    return PollThread::Next::Finish;
}

void HidrawTransport::deliverRemoval() {
    std::unique_lock lock(callbackLock_);
    if (removalDelivered_ || !onRemoved_) {
        return;
    }
    removalDelivered_ = true;
    auto callback = onRemoved_;
    lock.unlock();
    callback();
}

HidrawSystem linuxHidrawSystem() {
    return HidrawSystem{
        std::make_unique<UdevEnumerator>(),
        [](const std::string& devnode) { return ::open(devnode.c_str(), O_RDWR | O_CLOEXEC); },
        sendHidrawFeature,
        [](std::vector<std::string> devnodes) -> std::unique_ptr<RemovalMonitor> {
            return UdevRemovalMonitor::watch(std::move(devnodes));
        },
    };
}

MouseOpening openHidrawMouse(HidrawSystem system) {
    const std::vector<HidrawNode> found =
        system.enumerator->findNodes(kMouseVendorId, kMouseProductId);
    if (found.empty()) {
        return {nullptr, MouseProblem::notPluggedIn()};
    }
    const HidrawNode* inputNode = nullptr;
    const HidrawNode* featureNode = nullptr;
    HidrawNodes nodes;
    for (const HidrawNode& node : found) {
        const auto descriptor = parseReportDescriptor(node.reportDescriptor);
        if (!descriptor) {
            continue;  // a node whose descriptor cannot be read is not one to use
        }
        const MouseCollections collections = findMouseCollections(*descriptor);
        if (collections.hasInput() && !inputNode) {
            inputNode = &node;
            nodes.inputReportLength = collections.inputReportLength;
            nodes.inputHasReportIds = collections.usesReportIds;
        }
        if (collections.hasFeature() && !featureNode) {
            featureNode = &node;
            nodes.featureReportLength = collections.featureReportLength;
        }
    }
    if (!inputNode || !featureNode) {
        return {nullptr, MouseProblem::other("the mouse's vendor collections were not found")};
    }
    UniqueFd input(system.openNode(inputNode->devnode));
    if (!input.valid()) {
        return {nullptr, openProblem(inputNode->devnode, errno)};
    }
    nodes.inputFd = input.get();
    nodes.featureFd = nodes.inputFd;
    std::vector<std::string> devnodes{inputNode->devnode};
    if (featureNode != inputNode) {
        nodes.featureFd = system.openNode(featureNode->devnode);
        if (nodes.featureFd < 0) {
            return {nullptr, openProblem(featureNode->devnode, errno)};
        }
        devnodes.push_back(featureNode->devnode);
    }
    input.release();  // the transport owns the nodes from here
    return {std::make_unique<HidrawTransport>(nodes, system.watchRemoval(std::move(devnodes)),
                                              std::move(system.sendFeature)),
            {}};
}

MouseOpening openHidrawMouse() {
    return openHidrawMouse(linuxHidrawSystem());
}

}  // namespace mdx
