// Tells mdx-gmouse which application is in front: the focused window's class, instance and
// process. GNOME Shell 43 and 44 load extensions as scripts with imports.*; 45 and later as
// modules, which is the other copy of this file.
const {Gio, GLib} = imports.gi;

class FocusFollower {
    enable() {
        this._handler = global.display.connect('notify::focus-window', () => this._tell());
        this._tell();
    }

    disable() {
        if (this._handler) {
            global.display.disconnect(this._handler);
            this._handler = null;
        }
    }

    _tell() {
        const window = global.display.focus_window;
        const wmClass = window ? window.get_wm_class() : null;
        const instance = window ? window.get_wm_class_instance() : null;
        const pid = window ? window.get_pid() : 0;
        // Not started by the bus: when the program is not running there is nobody to tell.
        Gio.DBus.session.call('org.mdxgmouse.Mouse1', '/org/mdxgmouse/Mouse1',
            'org.mdxgmouse.Mouse1', 'SetActiveApplication',
            new GLib.Variant('(ssi)', [wmClass || '', instance || '', pid > 0 ? pid : 0]),
            null, Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
    }
}

function init() {
    return new FocusFollower();
}
