// Tells mdx-gmouse which application is in front: the focused window's class, instance and
// process. GNOME Shell 43 and 44 load extensions as scripts with imports.*; 45 and later as
// modules, which is the other copy of this file.
const {Gio, GLib} = imports.gi;

const SERVICE = 'org.mdxgmouse.Mouse1';

class FocusFollower {
    enable() {
        this._handler = global.display.connect('notify::focus-window', () => this._tell());
        // The program may start after the Shell, or start again: each time its name appears it
        // is told the window in front, as no focus change may come for a long while. A name
        // owned already appears too, so this is also the first call when the program runs now.
        this._watch = Gio.DBus.session.watch_name(SERVICE, Gio.BusNameWatcherFlags.NONE,
            () => this._tell(), null);
    }

    disable() {
        if (this._handler) {
            global.display.disconnect(this._handler);
            this._handler = null;
        }
        if (this._watch) {
            Gio.DBus.session.unwatch_name(this._watch);
            this._watch = null;
        }
    }

    _tell() {
        const window = global.display.focus_window;
        const wmClass = window ? window.get_wm_class() : null;
        const instance = window ? window.get_wm_class_instance() : null;
        const pid = window ? window.get_pid() : 0;
        // Not started by the bus: when the program is not running there is nobody to tell.
        Gio.DBus.session.call(SERVICE, '/org/mdxgmouse/Mouse1', 'org.mdxgmouse.Mouse1',
            'SetActiveApplication',
            new GLib.Variant('(ssi)', [wmClass || '', instance || '', pid > 0 ? pid : 0]),
            null, Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
    }
}

function init() {
    return new FocusFollower();
}
