// wl-toplevel: a window of the tests' own on a Wayland compositor, with the app_id it is given.
//
//   wl-toplevel APP_ID
//
// It maps one solid buffer, answers the compositor's configures and pings, prints "mapped" once
// its buffer is committed, and runs until the compositor closes it or goes away. Exits with 1
// and a message when there is no display, 2 when the compositor lacks xdg-shell or wl_shm.

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "xdg-shell-client-protocol.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

struct Window {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    bool mapped = false;
    bool closed = false;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto* window = static_cast<Window*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        window->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        window->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        window->shell =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

void onPing(void*, xdg_wm_base* shell, std::uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}

const xdg_wm_base_listener kShellListener{onPing};

// Every configure is answered with the same buffer: the compositor places what it gets.
void onSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* window = static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    wl_surface_attach(window->surface, window->buffer, 0, 0);
    wl_surface_damage(window->surface, 0, 0, kWidth, kHeight);
    wl_surface_commit(window->surface);
    if (!window->mapped) {
        window->mapped = true;
        std::cout << "mapped" << std::endl;
    }
}

const xdg_surface_listener kSurfaceListener{onSurfaceConfigure};

void onToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}

void onToplevelClose(void* data, xdg_toplevel*) {
    static_cast<Window*>(data)->closed = true;
}

// Sent only to clients of later versions than the one bound.
void onToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void onToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener{onToplevelConfigure, onToplevelClose,
                                              onToplevelBounds, onToplevelCapabilities};

// A solid buffer in shared memory.
wl_buffer* makeBuffer(wl_shm* shm) {
    constexpr int stride = kWidth * 4;
    constexpr int size = stride * kHeight;
    const int fd = memfd_create("wl-toplevel", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) < 0) {
        return nullptr;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* argb = static_cast<std::uint32_t*>(pixels);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        argb[i] = 0xff3080c0;
    }
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: wl-toplevel APP_ID\n";
        return 1;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::cerr << "wl-toplevel: cannot connect to the Wayland display\n";
        return 1;
    }
    Window window;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &window);
    wl_display_roundtrip(display);
    if (window.compositor == nullptr || window.shm == nullptr || window.shell == nullptr) {
        std::cerr << "wl-toplevel: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n";
        return 2;
    }
    window.buffer = makeBuffer(window.shm);
    if (window.buffer == nullptr) {
        std::perror("wl-toplevel: shared memory");
        return 1;
    }
    xdg_wm_base_add_listener(window.shell, &kShellListener, nullptr);
    window.surface = wl_compositor_create_surface(window.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(window.shell, window.surface);
    xdg_surface_add_listener(surface, &kSurfaceListener, &window);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &kToplevelListener, &window);
    xdg_toplevel_set_app_id(toplevel, argv[1]);
    xdg_toplevel_set_title(toplevel, argv[1]);
    // The first commit has no buffer: the compositor answers it with the first configure.
    wl_surface_commit(window.surface);
    while (!window.closed && wl_display_dispatch(display) >= 0) {
    }
    wl_display_disconnect(display);
    return 0;
}
