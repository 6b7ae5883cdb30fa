#pragma once

// A Wayland compositor of the test's own that offers only the wlroots toplevel list, driven from
// the test's thread: the test says what its toplevels are and when a group of changes goes out,
// and lets it handle its clients with dispatch().

#include <wayland-server.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

namespace mdx::test {

class FakeToplevelList {
  public:
    explicit FakeToplevelList(const std::filesystem::path& runtimeDir)
        : runtime_("XDG_RUNTIME_DIR", runtimeDir.string()), display_(wl_display_create()) {
        const char* socket = wl_display_add_socket_auto(display_);
        socket_ = socket != nullptr ? (runtimeDir / socket).string() : std::string();
        wl_global_create(display_, &zwlr_foreign_toplevel_manager_v1_interface, 3, this, bind);
    }
    ~FakeToplevelList() {
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    FakeToplevelList(const FakeToplevelList&) = delete;
    FakeToplevelList& operator=(const FakeToplevelList&) = delete;

    // The socket's full path, empty when it could not be made.
    const std::string& socket() const { return socket_; }

    // Takes what the clients sent and sends what is queued for them.
    void dispatch() {
        wl_event_loop_dispatch(wl_display_get_event_loop(display_), 0);
        wl_display_flush_clients(display_);
    }

    // A new toplevel, listed to the client bound so far with its app_id; returns its number.
    // Its state follows with state().
    int add(const std::string& appId) {
        wl_resource* handle = wl_resource_create(wl_resource_get_client(manager_),
                                                 &zwlr_foreign_toplevel_handle_v1_interface,
                                                 wl_resource_get_version(manager_), 0);
        wl_resource_set_implementation(handle, &kHandleRequests, nullptr, nullptr);
        zwlr_foreign_toplevel_manager_v1_send_toplevel(manager_, handle);
        zwlr_foreign_toplevel_handle_v1_send_app_id(handle, appId.c_str());
        handles_.push_back(handle);
        return static_cast<int>(handles_.size()) - 1;
    }
    void appId(int toplevel, const std::string& appId) {
        zwlr_foreign_toplevel_handle_v1_send_app_id(handles_.at(toplevel), appId.c_str());
    }
    void title(int toplevel, const std::string& title) {
        zwlr_foreign_toplevel_handle_v1_send_title(handles_.at(toplevel), title.c_str());
    }
    // The whole state: activated, plus maximized so that the list is not trivially short.
    void state(int toplevel, bool activated) {
        wl_array states;
        wl_array_init(&states);
        auto* maximized = static_cast<std::uint32_t*>(wl_array_add(&states, sizeof(std::uint32_t)));
        *maximized = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED;
        if (activated) {
            auto* active =
                static_cast<std::uint32_t*>(wl_array_add(&states, sizeof(std::uint32_t)));
            *active = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        }
        zwlr_foreign_toplevel_handle_v1_send_state(handles_.at(toplevel), &states);
        wl_array_release(&states);
    }
    void done(int toplevel) { zwlr_foreign_toplevel_handle_v1_send_done(handles_.at(toplevel)); }
    void closed(int toplevel) {
        zwlr_foreign_toplevel_handle_v1_send_closed(handles_.at(toplevel));
    }
    bool bound() const { return manager_ != nullptr; }

  private:
    static void bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        auto* self = static_cast<FakeToplevelList*>(data);
        self->manager_ =
            wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, version, id);
        wl_resource_set_implementation(self->manager_, &kManagerRequests, nullptr, nullptr);
    }
    static void destroyHandle(wl_client*, wl_resource* handle) { wl_resource_destroy(handle); }
    static void stop(wl_client*, wl_resource* manager) {
        zwlr_foreign_toplevel_manager_v1_send_finished(manager);
    }

    // The requests a focus source may send; the others stay unset.
    static inline const struct zwlr_foreign_toplevel_handle_v1_interface kHandleRequests = [] {
        struct zwlr_foreign_toplevel_handle_v1_interface requests {};
        requests.destroy = destroyHandle;
        return requests;
    }();
    static inline const struct zwlr_foreign_toplevel_manager_v1_interface kManagerRequests = [] {
        struct zwlr_foreign_toplevel_manager_v1_interface requests {};
        requests.stop = stop;
        return requests;
    }();

    ScopedEnv runtime_;
    wl_display* display_;
    std::string socket_;
    wl_resource* manager_ = nullptr;
    std::vector<wl_resource*> handles_;
};

}  // namespace mdx::test
