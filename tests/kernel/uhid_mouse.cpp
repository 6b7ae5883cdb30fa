// A virtual mouse on the kernel's HID stack, made through /dev/uhid, for the guest test.
//
// It creates a plain keyboard and a device of the mouse's vendor with another product at once,
// and the mouse itself on "plug": one HID device carrying both vendor collections (--layout
// one) or one device per collection (--layout two), as the mouse's interfaces may be split. It
// answers every feature request, writes each report it receives as a JSON line to the log, and
// takes one command a line on stdin, answering each with one line on stdout:
//
//   plug          create the mouse; answers "ok" and its hidraw nodes once they exist
//   unplug        destroy the mouse (as pulling the cable does)
//   input HEX     send an input report on the mouse's input collection
//   quit
//
// uhid stands in for the USB device: the bytes below hidraw (USB control transfers, the
// interface numbers) are not seen here.

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/simulated_mouse.h"
#include "device/transport.h"
#include "support/literal_bytes.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr std::uint16_t kBusUsb = 0x03;
constexpr std::uint16_t kOtherProductId = 0x1287;
constexpr std::uint16_t kKeyboardVendorId = 0x0001;
constexpr std::uint16_t kKeyboardProductId = 0x0001;

// A boot keyboard: modifiers, a reserved byte, six keys, and the LED output report.
constexpr std::uint8_t kKeyboardDescriptor[] = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

std::optional<Bytes> parseHex(const std::string& text) {
    if (text.empty() || text.size() % 2 != 0) {
        return std::nullopt;
    }
    Bytes bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// The length of the first top-level collection of a descriptor of short items.
std::size_t firstCollectionLength(std::span<const std::uint8_t> descriptor) {
    int depth = 0;
    for (std::size_t at = 0; at < descriptor.size();) {
        const std::uint8_t prefix = descriptor[at];
        const std::size_t dataBytes = (prefix & 3) == 3 ? 4 : (prefix & 3);
        at += 1 + dataBytes;
        if ((prefix & 0xFC) == 0xA0) {
            ++depth;
        } else if ((prefix & 0xFC) == 0xC0 && --depth == 0) {
            return at;
        }
    }
    return descriptor.size();
}

struct VirtualDevice {
    std::string name;  // in the log, and the device's uniq string
    std::uint16_t vendorId;
    std::uint16_t productId;
    Bytes descriptor;
};

class UhidDevice {
  public:
    UhidDevice(VirtualDevice device, std::ostream& log) : device_(std::move(device)), log_(log) {}
    ~UhidDevice() { destroy(); }
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    const VirtualDevice& device() const { return device_; }
    int fd() const { return fd_; }
    const std::string& devnode() const { return devnode_; }

    bool create() {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            std::perror("/dev/uhid");
            return false;
        }
        uhid_event event{};
        event.type = UHID_CREATE2;
        auto& create = event.u.create2;
        std::snprintf(reinterpret_cast<char*>(create.name), sizeof create.name, "uhid %s",
                      device_.name.c_str());
        std::snprintf(reinterpret_cast<char*>(create.uniq), sizeof create.uniq, "%s",
                      device_.name.c_str());
        create.rd_size = static_cast<std::uint16_t>(device_.descriptor.size());
        create.bus = kBusUsb;
        create.vendor = device_.vendorId;
        create.product = device_.productId;
        std::copy(device_.descriptor.begin(), device_.descriptor.end(), create.rd_data);
        return send(event);
    }

    void destroy() {
        if (fd_ < 0) {
            return;
        }
        uhid_event event{};
        event.type = UHID_DESTROY;
        send(event);
        ::close(fd_);
        fd_ = -1;
        devnode_.clear();
    }

    // The hidraw node of this device, once the kernel has made it (up to 10 s).
    bool waitForNode() {
        for (int i = 0; i < 1000; ++i) {
            for (const auto& entry : fs::directory_iterator("/sys/class/hidraw")) {
                std::ifstream uevent(entry.path() / "device" / "uevent");
                for (std::string line; std::getline(uevent, line);) {
                    if (line == "HID_UNIQ=" + device_.name) {
                        devnode_ = "/dev/" + entry.path().filename().string();
                        if (fs::exists(devnode_)) {
                            return true;
                        }
                    }
                }
            }
            handleEvents();
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    bool sendInput(std::span<const std::uint8_t> report) {
        uhid_event event{};
        event.type = UHID_INPUT2;
        event.u.input2.size = static_cast<std::uint16_t>(report.size());
        std::copy(report.begin(), report.end(), event.u.input2.data);
        return send(event);
    }

    // Answers what the kernel asked since the last call, without blocking.
    void handleEvents() {
        if (fd_ < 0) {
            return;
        }
        pollfd pending{fd_, POLLIN, 0};
        while (::poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN)) {
            uhid_event event{};
            if (::read(fd_, &event, sizeof event) <= 0) {
                return;
            }
            handle(event);
        }
    }

  private:
    bool send(const uhid_event& event) {
        if (::write(fd_, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
            std::perror(("uhid " + device_.name).c_str());
            return false;
        }
        return true;
    }

    void logReport(const char* dir, std::span<const std::uint8_t> data) {
        log_ << "{\"device\": \"" << device_.name << "\", \"dir\": \"" << dir << "\", \"data\": \""
             << mdx::test::hex(data) << "\"}\n"
             << std::flush;
    }

    void handle(const uhid_event& event) {
        switch (event.type) {
            case UHID_SET_REPORT: {
                const auto& request = event.u.set_report;
                const std::span data(request.data, request.size);
                logReport(request.rtype == UHID_FEATURE_REPORT ? "feature" : "set-output", data);
                lastFeature_[request.rnum] = Bytes(data.begin(), data.end());
                uhid_event reply{};
                reply.type = UHID_SET_REPORT_REPLY;
                reply.u.set_report_reply.id = request.id;
                send(reply);
                break;
            }
            case UHID_GET_REPORT: {
                const auto& request = event.u.get_report;
                logReport("get", std::span(&request.rnum, 1));
                // The last report set with this number, else zeros of the mouse's length.
                Bytes data(mdx::SimulatedMouse::kReportLength, 0);
                data[0] = request.rnum;
                if (const auto last = lastFeature_.find(request.rnum); last != lastFeature_.end()) {
                    data = last->second;
                }
                uhid_event reply{};
                reply.type = UHID_GET_REPORT_REPLY;
                reply.u.get_report_reply.id = request.id;
                reply.u.get_report_reply.size = static_cast<std::uint16_t>(data.size());
                std::copy(data.begin(), data.end(), reply.u.get_report_reply.data);
                send(reply);
                break;
            }
            case UHID_OUTPUT:
                logReport("output", std::span(event.u.output.data, event.u.output.size));
                break;
            default:
                break;  // start, stop, open, close: nothing to answer
        }
    }

    VirtualDevice device_;
    std::ostream& log_;
    int fd_ = -1;
    std::string devnode_;
    std::map<std::uint8_t, Bytes> lastFeature_;
};

std::vector<VirtualDevice> mouseDevices(bool twoInterfaces) {
    const auto descriptor = mdx::SimulatedMouse::reportDescriptor();
    if (!twoInterfaces) {
        return {{"mouse", mdx::kMouseVendorId, mdx::kMouseProductId,
                 Bytes(descriptor.begin(), descriptor.end())}};
    }
    const std::size_t split = firstCollectionLength(descriptor);
    return {{"mouse-input", mdx::kMouseVendorId, mdx::kMouseProductId,
             Bytes(descriptor.begin(), descriptor.begin() + split)},
            {"mouse-feature", mdx::kMouseVendorId, mdx::kMouseProductId,
             Bytes(descriptor.begin() + split, descriptor.end())}};
}

class VirtualDevices {
  public:
    VirtualDevices(bool twoInterfaces, std::ostream& log)
        : twoInterfaces_(twoInterfaces), log_(log) {
        const auto descriptor = mdx::SimulatedMouse::reportDescriptor();
        others_.push_back(std::make_unique<UhidDevice>(
            VirtualDevice{"keyboard", kKeyboardVendorId, kKeyboardProductId,
                          Bytes(std::begin(kKeyboardDescriptor), std::end(kKeyboardDescriptor))},
            log));
        others_.push_back(std::make_unique<UhidDevice>(
            VirtualDevice{"other-product", mdx::kMouseVendorId, kOtherProductId,
                          Bytes(descriptor.begin(), descriptor.end())},
            log));
    }

    bool start() {
        for (auto& device : others_) {
            if (!device->create() || !device->waitForNode()) {
                return false;
            }
        }
        return true;
    }

    std::string execute(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        std::string argument;
        words >> command >> argument;
        if (command == "plug") {
            if (!mouse_.empty()) {
                return "error: already plugged in";
            }
            std::string nodes;
            for (VirtualDevice& device : mouseDevices(twoInterfaces_)) {
                mouse_.push_back(std::make_unique<UhidDevice>(std::move(device), log_));
                if (!mouse_.back()->create() || !mouse_.back()->waitForNode()) {
                    return "error: no hidraw node for " + mouse_.back()->device().name;
                }
                nodes += " " + mouse_.back()->devnode();
            }
            return "ok" + nodes;
        }
        if (command == "unplug") {
            mouse_.clear();
            return "ok";
        }
        if (command == "input") {
            const auto report = parseHex(argument);
            if (!report || mouse_.empty()) {
                return "error: input needs a plugged-in mouse and a report in hex";
            }
            // The input collection is on the first device in both layouts.
            return mouse_.front()->sendInput(*report) ? "ok" : "error: input not sent";
        }
        return "error: unknown command '" + line + "'";
    }

    std::vector<pollfd> pollSet() const {
        std::vector<pollfd> fds;
        for (const auto* list : {&others_, &mouse_}) {
            for (const auto& device : *list) {
                fds.push_back({device->fd(), POLLIN, 0});
            }
        }
        return fds;
    }

    void handleEvents() {
        for (const auto* list : {&others_, &mouse_}) {
            for (const auto& device : *list) {
                device->handleEvents();
            }
        }
    }

  private:
    bool twoInterfaces_;
    std::ostream& log_;
    std::vector<std::unique_ptr<UhidDevice>> others_;
    std::vector<std::unique_ptr<UhidDevice>> mouse_;
};

int usage() {
    std::cerr << "usage: uhid_mouse --layout one|two --log FILE\n";
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<bool> twoInterfaces;
    std::string logPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--layout" && (value == "one" || value == "two")) {
            twoInterfaces = value == "two";
        } else if (option == "--log") {
            logPath = value;
        } else {
            return usage();
        }
    }
    if (!twoInterfaces || logPath.empty() || argc % 2 == 0) {
        return usage();
    }
    std::ofstream log(logPath, std::ios::app);
    VirtualDevices devices(*twoInterfaces, log);
    if (!devices.start()) {
        std::cout << "error: the other HID devices were not created" << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;

    // Commands on stdin and the kernel's requests are served by one loop, so a feature request
    // is answered while a command waits on stdin.
    std::string pending;
    for (;;) {
        std::vector<pollfd> fds = devices.pollSet();
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        devices.handleEvents();
        if (fds.back().revents == 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            return 0;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "quit") {
                return 0;
            }
            std::cout << devices.execute(line) << std::endl;
        }
    }
}
