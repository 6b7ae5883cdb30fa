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

void closeIfOpen(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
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
      readBuffer_(kMaxReportBytes + 1),
      wakeFd_(newEventFd()),
      stopFd_(newEventFd()),
      removedFd_(newEventFd()) {
    // poll() says when to read; a read must never block past a wake().
    const int flags = ::fcntl(nodes_.inputFd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(nodes_.inputFd, F_SETFL, flags | O_NONBLOCK);
    }
    watcher_ = std::thread([this] { watchForRemoval(); });
}

HidrawTransport::~HidrawTransport() {
    signal(stopFd_);
    if (watcher_.get_id() == std::this_thread::get_id()) {
        watcher_.detach();  // destroyed from the removal callback: the watcher returns next
    } else {
        watcher_.join();
    }
    closeIfOpen(nodes_.inputFd);
    if (nodes_.featureFd != nodes_.inputFd) {
        closeIfOpen(nodes_.featureFd);
    }
    for (int fd : {wakeFd_, stopFd_, removedFd_}) {
        closeIfOpen(fd);
    }
}

Status HidrawTransport::sendFeatureReport(std::span<const std::uint8_t> report) {
    if (removed_) {
        return Status::error("the mouse is gone");
    }
    return sendFeature_(nodes_.featureFd, report);
}

ReadResult HidrawTransport::readInputReport(std::vector<std::uint8_t>& report) {
    enum { Wake, Removed, Node };
    pollfd fds[] = {{wakeFd_, POLLIN, 0}, {removedFd_, POLLIN, 0}, {nodes_.inputFd, POLLIN, 0}};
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
            ::eventfd_read(wakeFd_, &count);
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
    signal(wakeFd_);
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
        signal(removedFd_);
    }
}

// Waits for the first sign of removal, from udev or from the reader, and reports it once.
void HidrawTransport::watchForRemoval() {
    enum { Monitor, Removed, Stop };
    pollfd fds[] = {
        {monitor_ ? monitor_->fd() : -1, POLLIN, 0}, {removedFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    while (!removed_) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[Stop].revents) {
            return;
        }
        if (fds[Monitor].revents & POLLIN) {
            if (monitor_->takeEvent()) {
                markRemoved();
            }
        } else if (fds[Monitor].revents) {
            fds[Monitor].fd = -1;  // a broken monitor: the reader still notices the removal
        }
    }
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
    nodes.inputFd = system.openNode(inputNode->devnode);
    if (nodes.inputFd < 0) {
        return {nullptr, openProblem(inputNode->devnode, errno)};
    }
    nodes.featureFd = nodes.inputFd;
    std::vector<std::string> devnodes{inputNode->devnode};
    if (featureNode != inputNode) {
        nodes.featureFd = system.openNode(featureNode->devnode);
        if (nodes.featureFd < 0) {
            const int error = errno;
            ::close(nodes.inputFd);
            return {nullptr, openProblem(featureNode->devnode, error)};
        }
        devnodes.push_back(featureNode->devnode);
    }
    return {std::make_unique<HidrawTransport>(nodes, system.watchRemoval(std::move(devnodes)),
                                              std::move(system.sendFeature)),
            {}};
}

MouseOpening openHidrawMouse() {
    return openHidrawMouse(linuxHidrawSystem());
}

}  // namespace mdx
