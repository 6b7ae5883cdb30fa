// wl-pointer: a pointer of the tests' own for a wlroots compositor, whose headless seat has none.
//
//   wl-pointer [--extent WxH] < commands, one a line:
//   move X Y                 to the point X,Y of the output layout (WxH, 1280x1024 unless told)
//   press|release|click left|right
//
// The device lives as long as the program: a client learns of a pointer on the seat only after
// it appeared, so a device made for one command would be gone before anyone listens. It prints
// "ready" once the device exists, and "ok" after each command, which ends with a frame and a
// round trip: by then the compositor has handled the events and sent what they cause to the
// client under the pointer. Exits with 1 and a message on a bad command, 2 when the compositor
// lacks the protocol.

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

std::uint32_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

struct Extent {
    std::uint32_t width = 1280;
    std::uint32_t height = 1024;
};

class Pointer {
  public:
    Pointer(wl_display* display, zwlr_virtual_pointer_v1* pointer, Extent extent)
        : display_(display), pointer_(pointer), extent_(extent) {}

    // One command from its words; false with a message on stderr when it is not one.
    bool run(const std::vector<std::string>& words) {
        if (words.size() == 3 && words[0] == "move") {
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            if (!number(words[1], extent_.width, x) || !number(words[2], extent_.height, y)) {
                return fail(words, "the point lies outside the output layout");
            }
            zwlr_virtual_pointer_v1_motion_absolute(pointer_, nowMs(), x, y, extent_.width,
                                                    extent_.height);
            return flush();
        }
        if (words.size() == 2 &&
            (words[0] == "press" || words[0] == "release" || words[0] == "click")) {
            std::uint32_t button = 0;
            if (words[1] == "left") {
                button = BTN_LEFT;
            } else if (words[1] == "right") {
                button = BTN_RIGHT;
            } else {
                return fail(words, "the button is left or right");
            }
            if (words[0] != "release") {
                zwlr_virtual_pointer_v1_button(pointer_, nowMs(), button,
                                               WL_POINTER_BUTTON_STATE_PRESSED);
                if (!flush()) {
                    return false;
                }
            }
            if (words[0] != "press") {
                zwlr_virtual_pointer_v1_button(pointer_, nowMs(), button,
                                               WL_POINTER_BUTTON_STATE_RELEASED);
                return flush();
            }
            return true;
        }
        return fail(words, "expected move X Y, press|release|click left|right");
    }

  private:
    static bool number(const std::string& word, std::uint32_t below, std::uint32_t& value) {
        char* end = nullptr;
        const unsigned long parsed = std::strtoul(word.c_str(), &end, 10);
        if (word.empty() || *end != '\0' || word[0] == '-' || parsed >= below) {
            return false;
        }
        value = static_cast<std::uint32_t>(parsed);
        return true;
    }

    static bool fail(const std::vector<std::string>& words, const char* why) {
        std::string command;
        for (const std::string& word : words) {
            command += (command.empty() ? "" : " ") + word;
        }
        std::cerr << "wl-pointer: '" << command << "': " << why << "\n";
        return false;
    }

    bool flush() {
        zwlr_virtual_pointer_v1_frame(pointer_);
        if (wl_display_roundtrip(display_) < 0) {
            std::cerr << "wl-pointer: the compositor closed the connection\n";
            return false;
        }
        return true;
    }

    wl_display* display_;
    zwlr_virtual_pointer_v1* pointer_;
    Extent extent_;
};

bool parseExtent(const std::string& text, Extent& extent) {
    unsigned width = 0;
    unsigned height = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%ux%u%c", &width, &height, &tail) != 2 || width == 0 ||
        height == 0) {
        return false;
    }
    extent = {width, height};
    return true;
}

int runAll(Pointer& pointer) {
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
        if (!words.empty() && !pointer.run(words)) {
            return 1;
        }
        // Whoever feeds the lines learns that the events are through.
        std::cout << "ok" << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Extent extent;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() &&
        (args.size() != 2 || args[0] != "--extent" || !parseExtent(args[1], extent))) {
        std::cerr << "usage: wl-pointer [--extent WIDTHxHEIGHT] < commands\n";
        return 1;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::cerr << "wl-pointer: cannot connect to the Wayland display\n";
        return 2;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    int status = 2;
    if (globals.manager == nullptr) {
        std::cerr << "wl-pointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n";
    } else {
        zwlr_virtual_pointer_v1* device =
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
        Pointer pointer(display, device, extent);
        // The device is there once the compositor handled its creation.
        wl_display_roundtrip(display);
        std::cout << "ready" << std::endl;
        status = runAll(pointer);
        zwlr_virtual_pointer_v1_destroy(device);
        zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    }
    if (globals.seat != nullptr) {
        wl_seat_destroy(globals.seat);
    }
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
