// The KWin script and the GNOME Shell extension, run in Qt's JavaScript engine with stubs for
// what KWin and the Shell give them: a change of the active window becomes one call of the
// program's service with the window's class, instance and pid.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>
#include <QRegularExpression>
#include <QString>
#include <fstream>
#include <iterator>
#include <string>

#include "desktop/gnome_focus_source.h"
#include "desktop/kwin_focus_script.h"
#include "desktop/mouse_bus_names.h"
#include "source_paths.h"

namespace mdx {
namespace {

// What both hosts share: the calls seen, signals, and the service's call as JSON text.
constexpr const char* kCommonStubs = R"js(
var calls = [];
function signal() {
    return {
        slots: [],
        connect: function(slot) { this.slots.push(slot); },
        emit: function(value) { this.slots.forEach(function(slot) { slot(value); }); }
    };
}
)js";

constexpr const char* kKWinStubs = R"js(
function callDBus() { calls.push(Array.prototype.slice.call(arguments)); }
function kwinWindow(resourceClass, resourceName, pid) {
    return {resourceClass: resourceClass, resourceName: resourceName, pid: pid};
}
function bytes(text) {
    var array = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) {
        array[i] = text.charCodeAt(i);
    }
    return array.buffer;
}
)js";

// The Shell's objects, and a session bus that records the calls and tells the watchers of a
// name of its owner as GDBus does: a new watcher from the main loop (iterate), then at each
// change of owner, a new owner after the old one vanished.
constexpr const char* kShellStubs = R"js(
var bus = {
    owners: {},
    watchers: {},
    next: 1,
    idle: [],
    call: function(name, path, iface, method, parameters, replyType, flags, timeout,
                   cancellable, callback) {
        calls.push([name, path, iface, method, parameters.type].concat(parameters.values,
                                                                      [flags]));
    },
    watch_name: function(name, flags, appeared, vanished) {
        var id = this.next++;
        this.watchers[id] = {name: name, appeared: appeared, vanished: vanished};
        var self = this;
        this.idle.push(function() { self.tell(id); });
        return id;
    },
    unwatch_name: function(id) {
        if (!(id in this.watchers)) {
            throw new Error('unwatch_name of an id not watched: ' + id);
        }
        delete this.watchers[id];
    },
    tell: function(id) {
        var watcher = this.watchers[id];
        if (!watcher) {
            return;
        }
        var owner = this.owners[watcher.name];
        var handler = owner ? watcher.appeared : watcher.vanished;
        if (handler) {
            handler(this, watcher.name, owner);
        }
    },
    // owner null: the name is given up.
    own: function(name, owner) {
        var self = this;
        var tellAll = function() {
            Object.keys(self.watchers).forEach(function(id) {
                if (self.watchers[id].name === name) {
                    self.tell(id);
                }
            });
        };
        if (this.owners[name]) {
            delete this.owners[name];
            tellAll();
        }
        if (owner) {
            this.owners[name] = owner;
            tellAll();
        }
    },
    iterate: function() {
        var idle = this.idle;
        this.idle = [];
        idle.forEach(function(run) { run(); });
    }
};
var imports = {
    gi: {
        GLib: {Variant: function(type, values) { this.type = type; this.values = values; }},
        Gio: {
            DBusCallFlags: {NONE: 0, NO_AUTO_START: 1},
            BusNameWatcherFlags: {NONE: 0, AUTO_START: 1},
            DBus: {session: bus}
        }
    },
    shell: {Extension: class { constructor(metadata) { this.metadata = metadata; } }}
};
var global = {display: {
    focus_window: null,
    handlers: {},
    next: 1,
    connect: function(name, handler) {
        this.handlers[this.next] = {name: name, handler: handler};
        return this.next++;
    },
    disconnect: function(id) { delete this.handlers[id]; },
    focus: function(window) {
        this.focus_window = window;
        for (var id in this.handlers) {
            if (this.handlers[id].name === 'notify::focus-window') {
                this.handlers[id].handler(this, null);
            }
        }
    }
}};
function metaWindow(wmClass, instance, pid) {
    return {
        get_wm_class: function() { return wmClass; },
        get_wm_class_instance: function() { return instance; },
        get_pid: function() { return pid; }
    };
}
)js";

class ScriptHost {
  public:
    // Runs text, failing the test with the engine's message on an exception.
    QJSValue run(const QString& text, const char* what) {
        const QJSValue result = engine_.evaluate(text, QString::fromUtf8(what));
        if (result.isError()) {
            ADD_FAILURE() << what << ":" << result.property("lineNumber").toInt() << ": "
                          << result.toString().toStdString();
        }
        return result;
    }
    QJSValue run(const std::string& text, const char* what) {
        return run(QString::fromStdString(text), what);
    }
    QJSValue run(const char* text, const char* what) { return run(QString::fromUtf8(text), what); }
    // The calls of the service seen since the last look, as JSON.
    std::string takeCalls() {
        const std::string calls = run("JSON.stringify(calls)", "calls").toString().toStdString();
        run("calls = []", "calls");
        return calls;
    }

  private:
    // The engine needs an application object; one for the whole run.
    static QCoreApplication& application() {
        static int argc = 1;
        static char name[] = "test_desktop_scripts";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        return app;
    }

    QCoreApplication& application_ = application();  // before the engine
    QJSEngine engine_;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string service() {
    return "\"" + std::string(mouse_bus::kBusName) + "\",\"" + std::string(mouse_bus::kObjectPath) +
           "\",\"" + std::string(mouse_bus::kInterface) + "\",\"" +
           std::string(mouse_bus::kSetActiveApplication) + "\"";
}

// One KWin call: [service..., class, instance, pid].
std::string kwinCall(const std::string& wmClass, const std::string& instance, int pid) {
    return "[" + service() + ",\"" + wmClass + "\",\"" + instance + "\"," + std::to_string(pid) +
           "]";
}

TEST(KWinFocusScript, Plasma6TellsTheActiveWindowAndEachActivation) {
    ScriptHost host;
    host.run(std::string(kCommonStubs) + kKWinStubs, "stubs");
    host.run(
        "var workspace = {windowActivated: signal(),"
        " activeWindow: kwinWindow('firefox', 'Navigator', 4242)};",
        "workspace");
    host.run(std::string(kKWinFocusScript), "kwin-focus.js");
    EXPECT_EQ(host.takeCalls(), "[" + kwinCall("firefox", "Navigator", 4242) + "]");

    host.run(
        "workspace.windowActivated.emit(kwinWindow('steam_app_1', 'Game', 777));"
        "workspace.windowActivated.emit(null);"
        "workspace.windowActivated.emit(kwinWindow(undefined, '', -1));",
        "activations");
    EXPECT_EQ(host.takeCalls(), "[" + kwinCall("steam_app_1", "Game", 777) + "," +
                                    kwinCall("", "", 0) + "," + kwinCall("", "", 0) + "]");
}

// Plasma 5's signal and property, with the class as bytes and no window active at first.
TEST(KWinFocusScript, Plasma5TellsClientActivations) {
    ScriptHost host;
    host.run(std::string(kCommonStubs) + kKWinStubs, "stubs");
    host.run("var workspace = {clientActivated: signal(), activeClient: null};", "workspace");
    host.run(std::string(kKWinFocusScript), "kwin-focus.js");
    EXPECT_EQ(host.takeCalls(), "[" + kwinCall("", "", 0) + "]");

    host.run("workspace.clientActivated.emit(kwinWindow(bytes('Shooter'), bytes('shooter'), 99));",
             "activation");
    EXPECT_EQ(host.takeCalls(), "[" + kwinCall("Shooter", "shooter", 99) + "]");
}

// One Shell call: [service..., "(ssi)", class, instance, pid, NO_AUTO_START].
std::string shellCall(const std::string& wmClass, const std::string& instance, int pid) {
    return "[" + service() + ",\"(ssi)\",\"" + wmClass + "\",\"" + instance + "\"," +
           std::to_string(pid) + ",1]";
}

struct ExtensionForm {
    const char* label;
    const char* folder;
    const char* versions;
};

class GnomeExtensionTest : public testing::TestWithParam<ExtensionForm> {
  protected:
    std::string file(const char* name) const {
        return std::string(MDX_SOURCE_DIR) + "/res/gnome-extension/" + GetParam().folder + "/" +
               std::string(kGnomeExtensionUuid) + "/" + name;
    }

    // The extension's object as the Shell makes it: init() for scripts; for modules, the
    // default class with the imports given by the stubs.
    void load(ScriptHost& host) {
        QString text = QString::fromStdString(readText(file("extension.js")));
        if (text.contains(QRegularExpression("^import ", QRegularExpression::MultilineOption))) {
            text.replace(QRegularExpression("^import (\\w+) from 'gi://(\\w+)';",
                                            QRegularExpression::MultilineOption),
                         "const \\1 = imports.gi.\\2;");
            text.replace(QRegularExpression("^import \\{(\\w+)\\} from 'resource:///org/gnome/"
                                            "shell/extensions/extension.js';",
                                            QRegularExpression::MultilineOption),
                         "const {\\1} = imports.shell;");
            const QRegularExpressionMatch exported =
                QRegularExpression("^export default class (\\w+)",
                                   QRegularExpression::MultilineOption)
                    .match(text);
            ASSERT_TRUE(exported.hasMatch());
            text.replace(exported.capturedStart(), exported.capturedLength(),
                         "class " + exported.captured(1));
            ASSERT_FALSE(text.contains(
                QRegularExpression("^(import|export) ", QRegularExpression::MultilineOption)))
                << "an import the stubs do not give";
            text += "\nvar extension = new " + exported.captured(1) + "({});";
        } else {
            text += "\nvar extension = init();";
        }
        host.run(text, "extension.js");
    }
};

// The program's name on the stub bus getting an owner (or losing it, owner "null").
std::string ownService(const std::string& owner) {
    return "bus.own('" + std::string(mouse_bus::kBusName) + "', " + owner + ");";
}

// The program already runs when the extension is enabled: the window in front is told once.
TEST_P(GnomeExtensionTest, FollowsTheFocusedWindowWhileEnabled) {
    ScriptHost host;
    host.run(std::string(kCommonStubs) + kShellStubs, "stubs");
    load(host);
    host.run(ownService("':1.7'") +
                 "global.display.focus_window = metaWindow('firefox', 'Navigator', 4242);"
                 "extension.enable(); bus.iterate();",
             "enable");
    EXPECT_EQ(host.takeCalls(), "[" + shellCall("firefox", "Navigator", 4242) + "]");

    host.run(
        "global.display.focus(metaWindow('Shooter', 'shooter.exe', 99));"
        "global.display.focus(metaWindow(null, null, -1));"
        "global.display.focus(null);",
        "focus");
    EXPECT_EQ(host.takeCalls(), "[" + shellCall("Shooter", "shooter.exe", 99) + "," +
                                    shellCall("", "", 0) + "," + shellCall("", "", 0) + "]");

    host.run("extension.disable(); global.display.focus(metaWindow('late', 'late', 5));",
             "disable");
    EXPECT_EQ(host.takeCalls(), "[]");
    EXPECT_EQ(host.run("Object.keys(global.display.handlers).length", "handlers").toInt(), 0);
    EXPECT_EQ(host.run("Object.keys(bus.watchers).length", "watchers").toInt(), 0);
}

// The program starts after the extension (at login, or again): the window already in front is
// told once each time its name appears, as a focus change would tell it, and only while
// enabled. The Shell disables extensions at the lock screen and enables them after.
TEST_P(GnomeExtensionTest, TellsTheWindowInFrontWhenTheProgramStarts) {
    ScriptHost host;
    host.run(std::string(kCommonStubs) + kShellStubs, "stubs");
    load(host);
    host.run(
        "global.display.focus_window = metaWindow('Shooter', 'shooter.exe', 99);"
        "extension.enable(); bus.iterate();",
        "enable");
    EXPECT_EQ(host.takeCalls(), "[]");

    const std::string shooter = "[" + shellCall("Shooter", "shooter.exe", 99) + "]";
    host.run(ownService("':1.40'"), "start");
    EXPECT_EQ(host.takeCalls(), shooter);
    host.run("global.display.focus(global.display.focus_window);", "focus");
    EXPECT_EQ(host.takeCalls(), shooter);
    host.run(ownService("null") + ownService("':1.41'"), "restart");
    EXPECT_EQ(host.takeCalls(), shooter);
    host.run(ownService("':1.42'"), "another owner");
    EXPECT_EQ(host.takeCalls(), shooter);

    host.run("extension.disable();" + ownService("null") + ownService("':1.43'"), "disable");
    EXPECT_EQ(host.takeCalls(), "[]");
    EXPECT_EQ(host.run("Object.keys(bus.watchers).length", "watchers").toInt(), 0);

    host.run("extension.enable(); bus.iterate();", "enable again");
    EXPECT_EQ(host.takeCalls(), shooter);
    EXPECT_EQ(host.run("Object.keys(bus.watchers).length", "watchers").toInt(), 1);
}

TEST_P(GnomeExtensionTest, MetadataNamesTheUuidAndShellVersions) {
    ScriptHost host;
    const QJSValue metadata =
        host.run("(" + readText(file("metadata.json")) + ")", "metadata.json");
    EXPECT_EQ(metadata.property("uuid").toString().toStdString(), kGnomeExtensionUuid);
    EXPECT_EQ(
        host.run("var m = " + readText(file("metadata.json")) + "; m['shell-version'].join(' ')",
                 "versions")
            .toString()
            .toStdString(),
        GetParam().versions);
}

INSTANTIATE_TEST_SUITE_P(Forms, GnomeExtensionTest,
                         testing::Values(ExtensionForm{"Script", "shell-43", "43 44"},
                                         ExtensionForm{"Module", "shell-45", "45 46 47"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace mdx
