#include "cli/macro_json.h"

#include <memory>

namespace mdx::cli {

namespace {

// A whole number from lowest to highest at key of object, or why not.
std::string readNumber(const nlohmann::json& object, const char* key, int lowest, int highest,
                       int& value, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer() || *found < lowest ||
        *found > highest) {
        return where + ": \"" + key + "\" must be a whole number " + std::to_string(lowest) + "-" +
               std::to_string(highest);
    }
    value = found->get<int>();
    return {};
}

std::string readSlot(const nlohmann::json& macro, MacroSlot& slot, const std::string& where) {
    if (!macro.is_object() || !macro.contains("name") || !macro["name"].is_string()) {
        return where + ": needs a \"name\" text";
    }
    const std::u16string name = utf8ToUtf16(macro["name"].get<std::string>());
    if (name.size() > static_cast<std::size_t>(kMaxMacroNameLength)) {
        return where + ": the name is longer than " + std::to_string(kMaxMacroNameLength) +
               " characters";
    }
    setSlotName(slot, name);
    int repeatEnabled = 0;
    int repeatCount = 0;
    int eventCount = 0;
    for (std::string problem :
         {readNumber(macro, "repeatEnabled", 0, 255, repeatEnabled, where),
          readNumber(macro, "repeatCount", 0, kMaxRepeatCount, repeatCount, where),
          readNumber(macro, "eventCount", 0, kSlotEventCapacity, eventCount, where)}) {
        if (!problem.empty()) {
            return problem;
        }
    }
    const auto events = macro.find("events");
    if (events == macro.end() || !events->is_array() ||
        events->size() != static_cast<std::size_t>(eventCount)) {
        return where + ": \"events\" must list eventCount events";
    }
    slot.repeatEnabled = static_cast<std::uint8_t>(repeatEnabled);
    slot.repeatCount = static_cast<std::uint16_t>(repeatCount);
    slot.eventCount = static_cast<std::uint8_t>(eventCount);
    for (int k = 0; k < eventCount; ++k) {
        const nlohmann::json& event = (*events)[k];
        const std::string at = where + " event " + std::to_string(k + 1);
        int code = 0;
        int action = 0;
        int delay = 0;
        if (!event.is_object()) {
            return at + ": must be an object";
        }
        for (std::string problem : {readNumber(event, "code", 0, 255, code, at),
                                    readNumber(event, "action", 0, 255, action, at),
                                    readNumber(event, "delayMs", 0, 65535, delay, at)}) {
            if (!problem.empty()) {
                return problem;
            }
        }
        setEventAt(slot, k,
                   {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(action),
                    static_cast<std::uint16_t>(delay)});
    }
    return {};
}

}  // namespace

nlohmann::ordered_json macrosJson(const MacroStore& store) {
    nlohmann::ordered_json macros = nlohmann::ordered_json::array();
    for (int i = 0; i < store.userMacroCount; ++i) {
        const MacroSlot& slot = store.userMacros[i];
        nlohmann::ordered_json events = nlohmann::ordered_json::array();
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

std::string macrosFromJson(const nlohmann::json& json, MacroStore& store) {
    if (!json.is_object() || !json.contains("macros") || !json["macros"].is_array()) {
        return "needs an object with a \"macros\" list, as `mdx-gmouse macros --json` prints";
    }
    const nlohmann::json& macros = json["macros"];
    if (macros.size() > static_cast<std::size_t>(kMaxUserMacros)) {
        return std::to_string(macros.size()) + " macros; at most " +
               std::to_string(kMaxUserMacros) + " fit";
    }
    auto slots = std::make_unique<std::array<MacroSlot, kMaxUserMacros>>();
    for (std::size_t i = 0; i < macros.size(); ++i) {
        (*slots)[i] = MacroSlot{};
        if (std::string problem =
                readSlot(macros[i], (*slots)[i], "macro " + std::to_string(i + 1));
            !problem.empty()) {
            return problem;
        }
    }
    std::lock_guard lock(store.slotLock);
    std::copy_n(slots->begin(), macros.size(), store.userMacros.begin());
    store.userMacroCount = static_cast<std::int16_t>(macros.size());
    store.currentMacro = 0;
    return {};
}

}  // namespace mdx::cli
