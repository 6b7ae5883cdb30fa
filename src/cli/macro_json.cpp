/*
 * Writes the user macros as JSON and reads them back under strict checks. Reading goes from the
 * list to each macro and on to each event, with the JSON path growing at each level, and the first
 * failure travels back up unchanged. The macros are gathered in slots of their own and reach the
 * store only after the last check has passed.
 */
#include "cli/macro_json.h"

#include <memory>
#include <vector>

#include "macro/key_codes.h"
#include "macro/macro_name.h"
#include "macro/macro_steps_text.h"

namespace mdx::cli {

namespace {

// Each refusal names the JSON path of the bad value, such as macros[2].events[5].code.
std::string member(const std::string& path, std::string_view key) {
    // Paths grow from the outside in: "macros[2]" with key "name" gives "macros[2].name".
    return path + "." + std::string(key);
}

std::string element(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// A whole number from lowest to highest at key of object, or why not.
Result<int> readNumber(const nlohmann::json& object, const std::string& path, const char* key,
                       int lowest, int highest, std::string_view meaning = "") {
    // The type is tested before the range, so 1.0 or "1" is refused like a missing key. The range
    // is compared on the JSON value itself, before get<int> narrows it, so a number too large for
    // int is refused and not cut down to one that fits.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer() || *found < lowest ||
        *found > highest) {
        return Result<int>::failure(member(path, key) + ": must be a whole number " +
                                    std::to_string(lowest) + "-" + std::to_string(highest) +
                                    std::string(meaning));
    }
    return found->get<int>();
}

// The three numbers are checked for range before the key code is checked against what macro files
// can hold. A failed Result<int> cannot be returned as it is, so its status is passed on and
// becomes the failure of the event.
Result<MacroEvent> readEvent(const nlohmann::json& event, const std::string& path) {
    if (!event.is_object()) {
        return Result<MacroEvent>::failure(path + ": must be an object");
    }
    const Result<int> code = readNumber(event, path, "code", 0, 255);
    if (!code) {
        return code.status();
    }
    const Result<int> action =
        readNumber(event, path, "action", kActionPress, kActionRelease, " (1 down, 2 up)");
    if (!action) {
        return action.status();
    }
    const Result<int> delay = readNumber(event, path, "delayMs", 0, 65535);
    if (!delay) {
        return delay.status();
    }
    if (!macroFilesHold(static_cast<unsigned>(*code))) {
        return Result<MacroEvent>::failure(
            member(path, "code") + ": " + std::to_string(*code) +
            " is a key code that macro files cannot keep (it would come back as another key)");
    }
    // The casts lose nothing, as the ranges above end at 255, kActionRelease and 65535.
    return MacroEvent{static_cast<std::uint8_t>(*code), static_cast<std::uint8_t>(*action),
                      static_cast<std::uint16_t>(*delay)};
}

// Writes into slot while it checks, so after a failure the slot may be half filled and the caller
// has to drop it.
Status readSlot(const nlohmann::json& macro, const std::string& path, MacroSlot& slot) {
    if (!macro.is_object()) {
        return Status::error(path + ": must be an object");
    }
    const auto name = macro.find("name");
    if (name == macro.end() || !name->is_string()) {
        return Status::error(member(path, "name") + ": must be a text");
    }
    // The name is checked in UTF-16, the same form that setSlotName is given, and not as the UTF-8
    // bytes of the JSON.
    const std::u16string units = utf8ToUtf16(name->get<std::string>());
    if (const Status valid = checkMacroName(units); !valid) {
        return Status::error(member(path, "name") + ": " + valid.message());
    }
    setSlotName(slot, units);
    const Result<int> repeatEnabled = readNumber(macro, path, "repeatEnabled", 0, 1);
    if (!repeatEnabled) {
        return repeatEnabled.status();
    }
    const Result<int> repeatCount = readNumber(macro, path, "repeatCount", 0, kMaxRepeatCount);
    if (!repeatCount) {
        return repeatCount.status();
    }
    const Result<int> eventCount = readNumber(macro, path, "eventCount", 0, kMaxMacroSteps);
    if (!eventCount) {
        return eventCount.status();
    }
    // A count of 0 is accepted only while repeating is off.
    if (*repeatEnabled == 1 && *repeatCount == 0) {
        return Status::error(member(path, "repeatCount") + ": must be 1-" +
                             std::to_string(kMaxRepeatCount) + " when repeatEnabled is 1");
    }
    // The list must be exactly as long as eventCount says: 3 with two events listed is refused. As
    // eventCount is at most kMaxMacroSteps, this also bounds the index given to setEventAt below.
    const auto events = macro.find("events");
    if (events == macro.end() || !events->is_array() ||
        events->size() != static_cast<std::size_t>(*eventCount)) {
        return Status::error(member(path, "events") + ": must list eventCount events");
    }
    slot.repeatEnabled = static_cast<std::uint8_t>(*repeatEnabled);
    slot.repeatCount = static_cast<std::uint16_t>(*repeatCount);
    slot.eventCount = static_cast<std::uint8_t>(*eventCount);
    int presses = 0;
    for (std::size_t k = 0; k < events->size(); ++k) {
        const Result<MacroEvent> event =
            readEvent((*events)[k], element(member(path, "events"), k));
        if (!event) {
            return event.status();
        }
        // Only key-down events count towards the limit on presses: down, up, down makes 2 presses
        // out of 3 events.
        presses += event->action == kActionPress ? 1 : 0;
        setEventAt(slot, static_cast<int>(k), *event);
    }
    // Tested after the loop, so a bad event is reported before an excess of presses.
    if (presses > kMaxMacroPresses) {
        return Status::error(member(path, "events") + ": " + std::to_string(presses) +
                             " key presses; a macro holds at most " +
                             std::to_string(kMaxMacroPresses));
    }
    return {};
}

}  // namespace

// An ordered_json keeps the keys in the order they are added here. A braced list whose elements
// are all pairs starting with a text becomes an object, which is how the events, the macros and
// the outer value are built.
nlohmann::ordered_json macrosJson(const MacroStore& store) {
    nlohmann::ordered_json macros = nlohmann::ordered_json::array();
    for (int i = 0; i < store.userMacroCount; ++i) {
        const MacroSlot& slot = store.userMacros[i];
        nlohmann::ordered_json events = nlohmann::ordered_json::array();
        // Only the first eventCount steps are written; what the slot holds behind them does not
        // show.
        for (int k = 0; k < slot.eventCount; ++k) {
            const MacroEvent event = eventAt(slot, k);
            events.push_back({{"code", int{event.code}},
                              {"action", int{event.action}},
                              {"delayMs", int{event.delayMs}}});
        }
        macros.push_back({{"name", utf16ToUtf8(slotName(slot))},
                          {"repeatEnabled", int{slot.repeatEnabled}},
                          {"repeatCount", int{slot.repeatCount}},
                          {"eventCount", int{slot.eventCount}},
                          {"events", std::move(events)}});
    }
    return {{"userMacroCount", store.userMacroCount}, {"macros", std::move(macros)}};
}

Status macrosFromJson(const nlohmann::json& json, MacroStore& store) {
    // The tests depend on their order: the value must be known to be an object with the key before
    // json["macros"] is read, because indexing a constant JSON value needs the key to exist.
    if (!json.is_object() || !json.contains("macros") || !json["macros"].is_array()) {
        return Status::error(
            "needs an object with a \"macros\" list, as `mdx-gmouse macros --json` prints");
    }
    const nlohmann::json& macros = json["macros"];
    if (macros.size() > static_cast<std::size_t>(kMaxUserMacros)) {
        return Status::error("macros: " + std::to_string(macros.size()) + " macros; at most " +
                             std::to_string(kMaxUserMacros) + " fit");
    }
    // The count may be left out, but when given it must agree with the list: 3 beside two macros
    // is refused.
    if (const auto count = json.find("userMacroCount");
        count != json.end() && (!count->is_number_integer() || *count != macros.size())) {
        return Status::error("userMacroCount: must be the number of macros listed, " +
                             std::to_string(macros.size()));
    }
    // Separate slots keep the store untouched until the whole list is accepted; any early return
    // just frees them.
    auto slots = std::make_unique<std::array<MacroSlot, kMaxUserMacros>>();
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const std::string path = element("macros", i);
        (*slots)[i] = MacroSlot{};
        if (Status read = readSlot(macros[i], path, (*slots)[i]); !read) {
            return read;
        }
        // The name is read back from the slot, so names are compared in the form in which they are
        // kept. The comparison is exact, and letter case counts.
        const std::u16string name = slotName((*slots)[i]);
        // The position in names equals the index in the list, so a repeat of the first name at
        // index 2 reads "macros[2].name: macros[0] has the same name".
        if (const auto same = std::ranges::find(names, name); same != names.end()) {
            return Status::error(member(path, "name") + ": " +
                                 element("macros", static_cast<std::size_t>(same - names.begin())) +
                                 " has the same name");
        }
        names.push_back(name);
    }
    // Only the slots that were read are handed over; an empty list passes an empty span.
    store.fillTable(MacroTable::User, std::span(*slots).first(macros.size()));
    // The old index may lie beyond the new list, so the selection goes back to the first entry.
    store.currentMacro = 0;
    return {};
}

}  // namespace mdx::cli
