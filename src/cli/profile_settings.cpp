/*
 * Changes one profile setting from a NAME=VALUE text. The name is looked up in kSetOrder, and the
 * rule of the field found there decides how the value is read: as a function, a DPI step, a word,
 * a number or a stage. The texts that list the valid values come from the same field data that
 * assign checks against, so help and refusals follow a change of the catalogue. The value is set
 * in a copy of the profile, which replaces the original only on success.
 */
#include "cli/profile_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "cli/function_names.h"
#include "profile/profile_fields.h"
#include "profile/profile_rules.h"

namespace mdx::cli {

namespace {

// The setting names in set's order, made once from the catalogue.
const std::array<std::string, kSetOrder.size()>& ownedNames() {
    return mdx::namesOf<kSetOrder, &setName>();
}

const std::array<std::string_view, kSetOrder.size()>& allNames() {
    return mdx::nameViewsOf<kSetOrder, &setName>();
}

// The DPI of each step of the mouse's grid.
constexpr std::array<int, fields::kHighestDpiStep + 1> kDpiOfStep{
    200, 400, 600, 800, 1000, 1200, 1600, 2000, 2400, 3200, 4000, 4800};

// The whole text must be one number: "8x", "+8", an empty text and a number too large for int all
// give nothing.
std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Both ends belong to the range.
std::optional<int> numberIn(std::string_view text, int lowest, int highest) {
    const std::optional<int> value = number(text);
    return value && *value >= lowest && *value <= highest ? value : std::nullopt;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    // The characters pass as unsigned char because tolower is undefined for negative values, which
    // the bytes of non-ASCII text can be where char is signed.
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only the typed text is lowered; the words of the table are compared as they stand and so must be
// in lower case to be found.
std::optional<int> wordValue(std::span<const ValueWord> words, std::string_view text) {
    const std::string key = lowered(text);
    for (const ValueWord& word : words) {
        if (word.word == key) {
            return word.value;
        }
    }
    return std::nullopt;
}

std::string wordList(std::span<const ValueWord> words) {
    std::string list;
    for (const ValueWord& word : words) {
        list += (list.empty() ? "" : ", ") + std::string(word.word);
    }
    return list;
}

std::string dpiList() {
    std::string list;
    for (const int dpi : kDpiOfStep) {
        list += (list.empty() ? "" : ", ") + std::to_string(dpi);
    }
    return list + " (or the step 0-" + std::to_string(fields::kHighestDpiStep) + ")";
}

// The names are made from kSetOrder in its order, so the position of a name is also the position
// of its key. The pointer leads into that constant table and stays valid; an unknown name gives
// null.
const FieldKey* findSetting(std::string_view name) {
    const std::string key = lowered(name);
    const auto* found = std::ranges::find(ownedNames(), key);
    return found == ownedNames().end()
               ? nullptr
               : &kSetOrder[static_cast<std::size_t>(found - ownedNames().begin())];
}

std::string valuesOf(const ProfileField& field) {
    switch (field.setRule) {
        case SetRule::FunctionName:
            return "a function name or code as `mdx-gmouse functions` lists it";
        case SetRule::DpiStep:
            return dpiList();
        case SetRule::StageSwitch:
        case SetRule::Word:
            return wordList(field.words);
        case SetRule::CurrentStage:
        case SetRule::Number:
            // The user sees the stored value plus setOffset: a stored range of 0-5 with an offset
            // of 1 is listed as "1-6". The reading code in assign takes the same offset off again.
            return std::to_string(field.range.lowest + field.setOffset) + "-" +
                   std::to_string(field.range.highest + field.setOffset) +
                   std::string(field.setNote);
    }
    return {};
}

// Takes a step or a DPI value, the step first: "3" and "800" both give step 3. The two cannot be
// confused, as the steps end at 11 and the lowest DPI is 200. A value between the grid's entries,
// such as 900, is refused and not rounded.
std::optional<int> dpiStep(std::string_view text) {
    if (const std::optional<int> step = numberIn(text, 0, fields::kHighestDpiStep)) {
        return step;
    }
    const std::optional<int> dpi = number(text);
    // Text that is no number is searched as -1, which the grid does not contain, so it ends as not
    // found.
    const auto* found = std::ranges::find(kDpiOfStep, dpi.value_or(-1));
    if (found == kDpiOfStep.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - kDpiOfStep.begin());
}

// Sets the value into profile, or says why it is not valid.
Status assign(MouseProfile& profile, const FieldKey& setting, std::string_view text) {
    const ProfileField& field = setting.info();
    // Built before the switch because several branches return it; the branches for the stages have
    // refusals of their own besides.
    const Status bad = Status::error("'" + std::string(text) + "' is not valid for " +
                                     setName(setting) + "; valid: " + valuesOf(field));
    std::optional<int> value;
    switch (field.setRule) {
        case SetRule::FunctionName: {
            const std::optional<ButtonFunction> code = findFunction(text);
            // findFunction returns a typed number as it is, so isAssignable has to decide whether
            // the code may be put on a button.
            if (code && isAssignable(*code)) {
                value = *code;
            }
            break;
        }
        case SetRule::DpiStep:
            value = dpiStep(text);
            break;
        case SetRule::StageSwitch: {
            const std::optional<int> on = wordValue(field.words, text);
            if (!on) {
                return bad;
            }
            // switchDpiStage changes the profile itself, so this branch returns without reaching
            // the common write below. The index counts from 0, the stage in the message from 1.
            if (!switchDpiStage(profile, setting.index, *on != 0)) {
                return Status::error("DPI stage " + std::to_string(setting.index + 1) +
                                     " is the last one on and cannot be switched off");
            }
            return {};
        }
        case SetRule::CurrentStage: {
            const std::optional<int> stage = numberIn(text, field.range.lowest + field.setOffset,
                                                      field.range.highest + field.setOffset);
            if (!stage) {
                return bad;
            }
            // The typed stage has the offset taken off before it is selected: with an offset of 1,
            // "3" selects index 2. The message keeps the typed number, which is also the one in
            // the name of the dpi-on setting.
            if (!selectDpiStage(profile, *stage - field.setOffset)) {
                return Status::error("DPI stage " + std::to_string(*stage) +
                                     " is off; switch it on first (dpi-on" +
                                     std::to_string(*stage) + "=on)");
            }
            return {};
        }
        case SetRule::Word:
            value = wordValue(field.words, text);
            break;
        case SetRule::Number:
            if (const std::optional<int> shown =
                    numberIn(text, field.range.lowest + field.setOffset,
                             field.range.highest + field.setOffset)) {
                // Stored without the offset, the reverse of what valuesOf shows.
                value = *shown - field.setOffset;
            }
            break;
    }
    // The branches that only read a value meet here: an empty one means that the text fitted none
    // of the valid values.
    if (!value) {
        return bad;
    }
    field.member.write(profile, setting.index, *value);
    return {};
}

std::string nameList() {
    std::string list;
    for (const std::string_view name : allNames()) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    return list;
}

}  // namespace

std::span<const std::string_view> settingNames() {
    return allNames();
}

// A lookup by the same rules as applySetting, so letter case does not matter here either.
std::string settingValues(std::string_view name) {
    const FieldKey* setting = findSetting(name);
    return setting ? valuesOf(setting->info()) : std::string();
}

Status applySetting(MouseProfile& profile, std::string_view assignment) {
    // The first equals sign divides the text, so a value may contain further ones. Nothing is
    // trimmed: spaces around the sign become part of the name or the value.
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        return Status::error("'" + std::string(assignment) +
                             "' is not NAME=VALUE; names: " + nameList());
    }
    const std::string_view name = assignment.substr(0, equals);
    const FieldKey* setting = findSetting(name);
    if (setting == nullptr) {
        return Status::error("unknown setting '" + std::string(name) + "'; names: " + nameList());
    }
    // Working on a copy means that no rule in assign has to undo a partial change when it refuses.
    MouseProfile changed = profile;
    Status assigned = assign(changed, *setting, assignment.substr(equals + 1));
    if (assigned) {
        profile = changed;
    }
    return assigned;
}

}  // namespace mdx::cli
