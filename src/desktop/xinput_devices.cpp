// The X server side of the XInput backend, through libXi.

#include <cstring>
#include <mutex>

#include "desktop/xinput_settings.h"

// After our own headers: Xlib defines Status as a macro, which would rename ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#undef Status

namespace mdx {

namespace {

// Xlib reports a failed request (a device unplugged meanwhile) to one process-wide handler
// whose default ends the program; while a trap is alive the error is only recorded.
class ErrorTrap {
  public:
    // The lock is taken before the body touches the shared error code and the process-wide
    // handler, so a second trap waits until the first is gone. One thread must not nest two traps:
    // the mutex is not recursive and would block it.
    explicit ErrorTrap(Display* display) : display_(display), lock_(mutex()) {
        lastError() = 0;
        previous_ = XSetErrorHandler(&record);
    }
    ~ErrorTrap() {
        // Xlib buffers requests and their errors come back later, so this round trip delivers what
        // is still pending to record() before the previous handler returns. lock_ is released only
        // after this body has run.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed() {
        // Waits until the server has handled every request sent so far. Without it a refused
        // XIChangeProperty, which has no reply of its own, would still look like a success here.
        XSync(display_, False);
        return lastError() != 0;
    }

  private:
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static int& lastError() {
        static int code = 0;
        return code;
    }
    static int record(Display*, XErrorEvent* event) {
        // Keeps the latest error only. X error codes start at 1, so 0 can stand for no error.
        lastError() = event->error_code;
        return 0;
    }

    Display* display_;
    std::lock_guard<std::mutex> lock_;
    XErrorHandler previous_ = nullptr;
};

struct PropertyData {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned char* bytes = nullptr;

    // Frees the buffer on every way out of the caller, also when read() got data but rejected its
    // format.
    ~PropertyData() {
        if (bytes != nullptr) {
            XFree(bytes);
        }
    }
};

class XlibDevices final : public XInputDevices {
  public:
    // Takes over the connection and closes it in the destructor. With False the FLOAT atom is
    // created if the server does not have it yet, so setNumber() has a type to write.
    explicit XlibDevices(Display* display)
        : display_(display), floatAtom_(XInternAtom(display, "FLOAT", False)) {}
    ~XlibDevices() override { XCloseDisplay(display_); }
    XlibDevices(const XlibDevices&) = delete;
    XlibDevices& operator=(const XlibDevices&) = delete;

    std::vector<Device> pointers() override {
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display_, XIAllDevices, &count);
        std::vector<Device> found;
        for (int i = 0; i < count; ++i) {
            if (info[i].use == XISlavePointer) {
                found.push_back({info[i].deviceid, info[i].name});
            }
        }
        XIFreeDeviceInfo(info);
        return found;
    }

    std::optional<std::vector<std::uint32_t>> integers(int device, const char* property) override {
        PropertyData data;
        if (!read(device, property, data) || data.type != XA_INTEGER) {
            return std::nullopt;
        }
        // XInput 2 hands 32-bit items over as 32-bit values (not as longs like core Xlib).
        std::vector<std::uint32_t> values(data.items);
        std::memcpy(values.data(), data.bytes, data.items * sizeof(std::uint32_t));
        return values;
    }

    std::optional<float> number(int device, const char* property) override {
        PropertyData data;
        if (!read(device, property, data) || data.type != floatAtom_ || data.items == 0) {
            return std::nullopt;
        }
        float value = 0;
        std::memcpy(&value, data.bytes, sizeof(value));
        return value;
    }

    Status setNumber(int device, const char* property, float value) override {
        // True looks the name up without creating it, so a property that no driver has registered
        // gives None and no request is sent.
        const Atom atom = XInternAtom(display_, property, True);
        if (atom == None) {
            return Status::error(std::string("the X server has no property \"") + property + '"');
        }
        ErrorTrap trap(display_);
        XIChangeProperty(display_, device, atom, floatAtom_, 32, XIPropModeReplace,
                         reinterpret_cast<unsigned char*>(&value), 1);
        if (trap.failed()) {
            return Status::error("the X server refused the pointer speed of device " +
                                 std::to_string(device));
        }
        return {};
    }

  private:
    bool read(int device, const char* property, PropertyData& data) {
        const Atom atom = XInternAtom(display_, property, True);
        if (atom == None) {
            return false;
        }
        ErrorTrap trap(display_);
        unsigned long after = 0;
        // The length 16 counts 4-byte units, so at most 64 bytes come back, which is 16 values;
        // the rest of a longer property is cut off. A property the device lacks still gives
        // Success, but with type None and format 0, so the format test below turns it down.
        const int status =
            XIGetProperty(display_, device, atom, 0, 16, False, AnyPropertyType, &data.type,
                          &data.format, &data.items, &after, &data.bytes);
        return status == Success && !trap.failed() && data.format == 32;
    }

    Display* display_;
    const Atom floatAtom_;
};

}  // namespace

Result<std::unique_ptr<XInputDevices>> openXInputDevices() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return Status::error("the X display cannot be opened");
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        // No XlibDevices owns the connection yet, so this failure path has to close it itself.
        XCloseDisplay(display);
        return Status::error("the X server has no XInput 2 extension");
    }
    return std::unique_ptr<XInputDevices>(std::make_unique<XlibDevices>(display));
}

}  // namespace mdx
