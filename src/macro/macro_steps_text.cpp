/*
 * Translates steps between typed text and events, with keyCodeByName serving both directions.
 * parseMacroSteps cuts the text at commas, gives each piece to parseStep and checks the limits
 * only after the last one, so a malformed step is reported before an excess of steps.
 * macroStepsText looks up each name it is about to print and uses the key's number when the lookup
 * does not lead back to the same code.
 */
#include "macro/macro_steps_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "macro/key_codes.h"

namespace mdx {

namespace {

constexpr std::uint8_t kCommaKey = 54;

// An alias has to be in lower case, because it is compared with the lowered input. Aliases are
// searched before the key table, so an alias wins over an equal table name.
struct KeyAlias {
    std::string_view alias;
    std::uint8_t code;
};

// Names people type for keys whose table names are the old virtual-key names.
constexpr std::array kKeyAliases{
    KeyAlias{"ctrl", 224},
    KeyAlias{"lctrl", 224},
    KeyAlias{"rctrl", 228},
    KeyAlias{"shift", 225},
    KeyAlias{"alt", 226},
    KeyAlias{"lalt", 226},
    KeyAlias{"ralt", 230},
    KeyAlias{"win", 227},
    KeyAlias{"enter", 40},
    KeyAlias{"esc", 41},
    KeyAlias{"backspace", 42},
    KeyAlias{"'", 52},
    KeyAlias{"comma", kCommaKey},
    KeyAlias{"lbutton", kLeftButtonCode},
    KeyAlias{"rbutton", kRightButtonCode},
    KeyAlias{"mbutton", kMiddleButtonCode},
};

constexpr std::uint16_t kMaxDelayMs = 65535;

std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    // The cast matters: isspace is undefined for negative values, which non-ASCII bytes become
    // where char is signed.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// "NAME:ACTION DELAY" into event; false on any fault.
bool parseStep(std::string_view text, MacroEvent& event) {
    // The last colon separates, so a key name may contain one: ";::down 20" splits into ";:" and
    // "down 20".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    const int code = keyCodeByName(trimmed(text.substr(0, colon)));
    std::string_view rest = trimmed(text.substr(colon + 1));
    // Only a space ends the action, so a tab alone between action and delay makes the step fail;
    // extra blanks after that space are trimmed.
    const std::size_t space = rest.find(' ');
    if (code < 0 || space == std::string_view::npos) {
        return false;
    }
    const std::string action = lowered(rest.substr(0, space));
    const std::string_view delay = trimmed(rest.substr(space + 1));
    unsigned value = 0;
    const auto [end, error] = std::from_chars(delay.data(), delay.data() + delay.size(), value);
    // Comparing end with the end of the text refuses "20ms". A sign fails as well, since
    // from_chars takes none for an unsigned value.
    if (error != std::errc() || end != delay.data() + delay.size() || value > kMaxDelayMs ||
        (action != "down" && action != "up")) {
        return false;
    }
    event = {static_cast<std::uint8_t>(code), action == "down" ? kActionPress : kActionRelease,
             static_cast<std::uint16_t>(value)};
    return true;
}

}  // namespace

int keyCodeByName(std::string_view name) {
    const std::string key = lowered(trimmed(name));
    if (key.empty()) {
        return -1;
    }
    if (key.front() == '#') {
        unsigned code = 0;
        const auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), code);
        // The digits must fill the rest of the key, so "#" alone and "#12x" both give -1.
        const bool whole = error == std::errc() && end == key.data() + key.size();
        return whole && macroFilesHold(code) ? static_cast<int>(code) : -1;
    }
    for (const KeyAlias& alias : kKeyAliases) {
        if (alias.alias == key) {
            return alias.code;
        }
    }
    for (int code = 0; code < 256; ++code) {
        const std::string_view shown = trimmed(usageDisplayName(code));
        // NON-AVAILABLE is not accepted as a name; typing it ends in -1.
        if (shown != "NON-AVAILABLE" && lowered(shown) == key) {
            // The lowest code with this name decides. If macro files cannot keep it, the search
            // ends there, even if a higher code has the same name.
            return macroFilesHold(code) ? code : -1;
        }
    }
    return -1;
}

Result<std::vector<MacroEvent>> parseMacroSteps(std::string_view text) {
    std::vector<MacroEvent> events;
    if (trimmed(text).empty()) {
        return events;
    }
    int presses = 0;
    std::size_t start = 0;
    // The comparison includes the end so that a trailing comma leaves one more, empty step, which
    // is refused: "a:down 20," is an error. After a last step without a comma, start is one past
    // the size and the loop ends.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view step = trimmed(text.substr(start, comma - start));
        MacroEvent event;
        if (!parseStep(step, event)) {
            // events holds only the accepted steps, so its size plus one is the position of the
            // bad step, counted from 1.
            return Status::error("step " + std::to_string(events.size() + 1) + " '" +
                                 std::string(step) +
                                 "' is not KEY:down|up DELAY (a key name such as A, F1, LSHIFT, "
                                 "ctrl, L-KEY or a key number such as #135 that macro files "
                                 "keep; a delay of 0-65535 ms)");
        }
        presses += event.action == kActionPress ? 1 : 0;
        events.push_back(event);
        start = comma + 1;
    }
    // Tested after the loop so that the message can give the full number of steps typed.
    if (std::ssize(events) > kMaxMacroSteps) {
        return Status::error(std::to_string(events.size()) + " steps; a macro holds at most " +
                             std::to_string(kMaxMacroSteps));
    }
    if (presses > kMaxMacroPresses) {
        return Status::error(std::to_string(presses) + " key presses; a macro holds at most " +
                             std::to_string(kMaxMacroPresses));
    }
    return events;
}

std::string macroStepsText(const MacroSlot& slot) {
    std::string text;
    // Entries from eventCount on may be stale and are left out. The count is one byte, so k stays
    // within the 255 entries.
    for (int k = 0; k < slot.eventCount; ++k) {
        const MacroEvent event = eventAt(slot, k);
        // The comma key's own name would split the list; a key without a name of its own goes
        // by its number.
        std::string name(event.code == kCommaKey ? "comma" : trimmed(usageDisplayName(event.code)));
        // Catches a name shared by several codes, where only the lowest is found, a name that an
        // alias gives to another key, and a code that macro files cannot keep.
        if (keyCodeByName(name) != event.code) {
            name = "#" + std::to_string(event.code);
        }
        // Any action other than a press is printed as up. A first step of key 54, pressed with a
        // delay of 20, reads "comma:down 20".
        text += (k == 0 ? "" : ", ") + name + ":" +
                (event.action == kActionPress ? "down " : "up ") + std::to_string(event.delayMs);
    }
    return text;
}

}  // namespace mdx
