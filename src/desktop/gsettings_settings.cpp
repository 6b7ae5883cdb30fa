/*
 * Reads and writes the pointer speed as a double in a desktop's GSettings mouse schema. The
 * constructor settles what is possible: lookUp checks the schema, the key and its type, and either
 * settings_ is created or pointerSpeedProblem_ says why not. The pointer speed methods then test
 * settings_ and, where it is null, return nothing or that problem. Speeds are converted on the way
 * in and out, and a mutex keeps reads and writes of the key apart.
 */
#include "desktop/gsettings_settings.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <mutex>
#include <string>
#include <utility>

namespace mdx {

namespace {

struct SchemaOf {
    const char* family;
    const char* schema;
    const char* speedKey;
};

constexpr SchemaOf kGnome{"GNOME", "org.gnome.desktop.peripherals.mouse", "speed"};
constexpr SchemaOf kCinnamon{"Cinnamon", "org.cinnamon.desktop.peripherals.mouse", "speed"};

// GLib counts references; this deleter and those below each drop the one reference their
// unique_ptr holds.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaSourceUnref {
    void operator()(GSettingsSchemaSource* source) const { g_settings_schema_source_unref(source); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct SchemaKeyUnref {
    void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
};

using SchemaSourcePtr = std::unique_ptr<GSettingsSchemaSource, SchemaSourceUnref>;
using SchemaPtr = std::unique_ptr<GSettingsSchema, SchemaUnref>;

class GSettingsSettings final : public SystemSettings {
  public:
    GSettingsSettings(const SchemaOf& of, const GSettingsStore& store) : of_(of) {
        const Result<SchemaPtr> schema = lookUp(store.schemaDir);
        if (!schema) {
            pointerSpeedProblem_ = schema.message();
            return;
        }
        GSettingsBackend* backend = store.inMemory ? g_memory_settings_backend_new() : nullptr;
        // A null backend selects the default one, and the null path selects the path fixed in the
        // schema.
        settings_.reset(g_settings_new_full(schema->get(), backend, nullptr));
        // GSettings holds its own reference to the backend, so the one obtained above is given
        // back.
        if (backend != nullptr) {
            g_object_unref(backend);
        }
    }

    std::string_view name() const override { return "gsettings"; }

    DesktopSupport support() const override {
        // The pointer speed problem is empty once the constructor has found a usable key; the
        // wheel problem is always filled.
        return {of_.family, pointerSpeedProblem_,
                std::string(of_.family) + " has no setting for the lines scrolled per wheel notch"};
    }

    std::optional<int> pointerSpeed() override {
        // settings_ is set only in the constructor, so this test needs no lock.
        if (!settings_) {
            return std::nullopt;
        }
        const std::lock_guard lock(mutex_);
        return speedOfAcceleration(g_settings_get_double(settings_.get(), of_.speedKey));
    }

    Status setPointerSpeed(int speed) override {
        if (!settings_) {
            return Status::error(pointerSpeedProblem_);
        }
        const std::lock_guard lock(mutex_);
        if (!g_settings_set_double(settings_.get(), of_.speedKey, accelerationOfSpeed(speed))) {
            return Status::error(std::string("the key ") + of_.schema + " " + of_.speedKey +
                                 " is locked by the administrator");
        }
        // dconf writes in the background; the change must be out before the program may end.
        g_settings_sync();
        return {};
    }

    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    // Fails with the same text that support() gives.
    Status setWheelScrollLines(int) override { return Status::error(support().wheelLinesProblem); }

  private:
    // The schema with a double speed key, or why there is none.
    Result<SchemaPtr> lookUp(const std::filesystem::path& schemaDir) const {
        // Only a source created here is owned; the default one belongs to GLib and must not be
        // released. own also has to live until the lookup is done.
        SchemaSourcePtr own;
        GSettingsSchemaSource* source = nullptr;
        if (schemaDir.empty()) {
            source = g_settings_schema_source_get_default();
        } else {
            GError* error = nullptr;
            own.reset(g_settings_schema_source_new_from_directory(schemaDir.c_str(), nullptr, FALSE,
                                                                  &error));
            if (error != nullptr) {
                Status unreadable = Status::error("the settings schemas in " + schemaDir.string() +
                                                  " cannot be read: " + error->message);
                g_error_free(error);
                return unreadable;
            }
            source = own.get();
        }
        // The default source is null when no schemas are installed at all, which then ends in the
        // same "is not installed" message.
        SchemaPtr schema(source != nullptr
                             ? g_settings_schema_source_lookup(source, of_.schema, TRUE)
                             : nullptr);
        if (!schema) {
            return Status::error(std::string("the settings schema ") + of_.schema +
                                 " is not installed");
        }
        // GLib aborts the program when a key missing from the schema is used, so presence, and
        // then the type, are settled before the GSettings object is made.
        if (!g_settings_schema_has_key(schema.get(), of_.speedKey)) {
            return Status::error(std::string("the settings schema ") + of_.schema + " has no key " +
                                 of_.speedKey);
        }
        const std::unique_ptr<GSettingsSchemaKey, SchemaKeyUnref> key(
            g_settings_schema_get_key(schema.get(), of_.speedKey));
        if (!g_variant_type_equal(g_settings_schema_key_get_value_type(key.get()),
                                  G_VARIANT_TYPE_DOUBLE)) {
            return Status::error(std::string("the key ") + of_.schema + " " + of_.speedKey +
                                 " is not a number with a fraction");
        }
        return schema;
    }

    // A reference, so the SchemaOf must outlive the object; kGnome and kCinnamon have static
    // storage.
    const SchemaOf& of_;
    std::string pointerSpeedProblem_;
    std::unique_ptr<GSettings, GObjectUnref> settings_;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<SystemSettings> makeGSettingsSettings(GSettingsDesktop desktop,
                                                      const GSettingsStore& store) {
    return std::make_unique<GSettingsSettings>(
        desktop == GSettingsDesktop::Gnome ? kGnome : kCinnamon, store);
}

}  // namespace mdx
