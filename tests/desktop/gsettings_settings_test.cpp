/*
 * Checks that the pointer speed is set, read back and refused properly through GSettings, using
 * schemas compiled into a temporary folder. The path of the compiled folder goes to
 * makeGSettingsSettings, and the object it returns is used both directly and through
 * setDesktopSettings and setNeutralPointerSpeed. One test works with GNOME's real schema, the
 * other with folders that cannot serve. The machine needs glib-compile-schemas and GNOME's
 * installed schema files.
 */
#include "desktop/gsettings_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/desktop_outcome.h"
#include "ini/ini_test_files.h"
#include "system/command_runner.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

const fs::path kInstalledSchemas = "/usr/share/glib-2.0/schemas";

// The desktop's real mouse schema, compiled into a folder of the test's own, so that neither
// the machine's settings nor a running session's are touched.
class GSettingsTest : public testing::Test {
  protected:
    // ASSERT_TRUE returns without a value, so it needs a void function; that keeps this step apart
    // from gnomeSchemas, which returns a path.
    void compileSchemas(const fs::path& dir) {
        ASSERT_TRUE(ProcessRunner().run({"glib-compile-schemas", dir.string()}))
            << "glib-compile-schemas failed in " << dir;
    }
    fs::path gnomeSchemas() {
        const fs::path dir = folder / "gnome";
        fs::create_directory(dir);
        // The peripherals schema refers to types defined in the enums file and does not compile
        // without it.
        for (const char* file :
             {"org.gnome.desktop.peripherals.gschema.xml", "org.gnome.desktop.enums.xml"}) {
            fs::copy_file(kInstalledSchemas / file, dir / file);
        }
        compileSchemas(dir);
        return dir;
    }

    test::TempDir folder;
};

TEST_F(GSettingsTest, SetsReadsBackAndRestoresTheGnomeSpeed) {
    const fs::path schemas = gnomeSchemas();
    auto gnome = makeGSettingsSettings(GSettingsDesktop::Gnome, {schemas, true});
    EXPECT_EQ(gnome->name(), "gsettings");
    EXPECT_TRUE(gnome->support().canSetPointerSpeed()) << gnome->support().pointerSpeedProblem;
    EXPECT_EQ(gnome->pointerSpeed(), kNeutralPointerSpeed);  // the schema's default, 0.0

    // The key holds a fraction, so each whole speed is converted on the way in and again on the
    // way out; a rounding slip would come back as a different number.
    for (const int speed : {1, 3, 14, 20}) {
        ASSERT_TRUE(gnome->setPointerSpeed(speed));
        EXPECT_EQ(gnome->pointerSpeed(), speed);
    }

    // The refused wheel lines must not hold back the speed: 3 is applied although 5 is not.
    const DesktopOutcome applied = setDesktopSettings(*gnome, 3, 5);
    EXPECT_EQ(gnome->pointerSpeed(), 3);
    // GNOME has no wheel lines: the one thing the user is told about.
    ASSERT_EQ(applied.notApplied.size(), 1u) << applied.summary();
    EXPECT_NE(applied.summary().find("wheel lines (5): GNOME has no setting"), std::string::npos)
        << applied.summary();

    // The speed is 3 at this point, so reading the neutral speed afterwards proves that it was
    // written.
    EXPECT_TRUE(setNeutralPointerSpeed(*gnome).complete());
    EXPECT_EQ(gnome->pointerSpeed(), kNeutralPointerSpeed);
}

TEST_F(GSettingsTest, AMissingOrUnusableSchemaIsReportedNotFatal) {
    const fs::path gnome = gnomeSchemas();
    const fs::path wrongType = folder / "wrong-type";
    fs::create_directory(wrongType);
    // The id and path are the real ones and the file compiles; only the key's type is wrong, so
    // the fault shows when the type is checked.
    test::writeFile(wrongType / "mouse.gschema.xml", R"(<schemalist>
  <schema id="org.gnome.desktop.peripherals.mouse" path="/org/gnome/desktop/peripherals/mouse/">
    <key name="speed" type="i"><default>0</default></key>
  </schema>
</schemalist>
)");
    compileSchemas(wrongType);

    struct Case {
        GSettingsDesktop desktop;
        fs::path schemaDir;
        const char* problem;
    };
    // Three different causes: a folder with GNOME's schema but not Cinnamon's, a folder that was
    // never created, and a speed key holding whole numbers.
    const Case cases[] = {
        {GSettingsDesktop::Cinnamon, gnome,
         "the settings schema org.cinnamon.desktop.peripherals.mouse is not installed"},
        {GSettingsDesktop::Gnome, folder / "nothing-compiled", "cannot be read"},
        {GSettingsDesktop::Gnome, wrongType, "is not a number with a fraction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schemaDir.string());
        auto settings = makeGSettingsSettings(c.desktop, {c.schemaDir, true});
        const DesktopSupport support = settings->support();
        EXPECT_NE(support.pointerSpeedProblem.find(c.problem), std::string::npos)
            << support.pointerSpeedProblem;
        EXPECT_EQ(settings->pointerSpeed(), std::nullopt);
        EXPECT_FALSE(settings->setPointerSpeed(4));
        const DesktopOutcome outcome = setDesktopSettings(*settings, 4, 3);
        // Both values must be listed, the speed (4) and the wheel lines (3), so neither is lost
        // without a word.
        EXPECT_EQ(outcome.notApplied.size(), 2u) << outcome.summary();
    }
}

}  // namespace
}  // namespace mdx
