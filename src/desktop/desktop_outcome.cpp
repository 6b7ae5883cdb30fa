/*
 * Brings desktop settings to wanted values and collects a line for each one that fails. A table
 * entry per setting lets a single routine check support, read, compare and write, and both entry
 * points run on it. A failed setting does not keep the next from being tried.
 */
#include "desktop/desktop_outcome.h"

#include <optional>

namespace mdx {

namespace {

// Member pointers tie a setting's label to its reader, its writer and the field that says why it
// is unsupported.
struct Setting {
    const char* label;
    std::optional<int> (SystemSettings::*read)();
    Status (SystemSettings::*write)(int);
    std::string DesktopSupport::*problem;
};

constexpr Setting kPointerSpeed{"pointer speed", &SystemSettings::pointerSpeed,
                                &SystemSettings::setPointerSpeed,
                                &DesktopSupport::pointerSpeedProblem};
constexpr Setting kWheelLines{"wheel lines", &SystemSettings::wheelScrollLines,
                              &SystemSettings::setWheelScrollLines,
                              &DesktopSupport::wheelLinesProblem};

void set(SystemSettings& settings, const Setting& setting, int value, DesktopOutcome& outcome) {
    const auto note = [&](const std::string& why) {
        outcome.notApplied.push_back(std::string(setting.label) + " (" + std::to_string(value) +
                                     "): " + why);
    };
    // Kept as a local because the problem text below refers into it.
    const DesktopSupport support = settings.support();
    if (const std::string& problem = support.*setting.problem; !problem.empty()) {
        note(problem);
        return;
    }
    const std::optional<int> current = (settings.*setting.read)();
    if (!current) {
        note("the desktop's current value cannot be read");
        return;
    }
    // Already as wanted: neither written nor noted, so it counts as applied.
    if (*current == value) {
        return;
    }
    if (const Status written = (settings.*setting.write)(value); !written) {
        note(written.message());
    }
}

}  // namespace

std::string DesktopOutcome::summary() const {
    std::string line;
    for (const std::string& entry : notApplied) {
        // Entries a and b give "not set on the desktop: a; b".
        line += (line.empty() ? "not set on the desktop: " : "; ") + entry;
    }
    return line;
}

DesktopOutcome setDesktopSettings(SystemSettings& settings, int pointerSpeed, int wheelLines) {
    DesktopOutcome outcome;
    set(settings, kPointerSpeed, pointerSpeed, outcome);
    set(settings, kWheelLines, wheelLines, outcome);
    return outcome;
}

DesktopOutcome setNeutralPointerSpeed(SystemSettings& settings) {
    DesktopOutcome outcome;
    set(settings, kPointerSpeed, kNeutralPointerSpeed, outcome);
    return outcome;
}

}  // namespace mdx
