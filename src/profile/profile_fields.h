#pragma once

// The fields of MouseProfile, each described once: its INI key, how it is read and narrowed,
// the values it may hold, its name for `set` and in JSON, and its line in `show`. The INI
// reading and writing, `set`, `show`, the JSON and the manual page all walk this table, so a
// new field is one row here (and its member in MouseProfile).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "profile/function_table.h"
#include "profile/mouse_profile.h"

namespace mdx {

struct KeyRange {
    int lowest;
    int highest;
};

// How a number read from the INI file becomes the member's value.
enum class Narrowing : std::uint8_t {
    None,  // kept as read
    Low8,  // the low 8 bits: the mouse has a byte for it
    Flag,  // 1 for any value but 0
};

// How `set` reads a value.
enum class SetRule : std::uint8_t {
    FunctionName,  // a function name or code a button may take
    DpiStep,       // a DPI of the mouse's grid, or its step
    StageSwitch,   // one of the words; the last stage that is on stays on
    CurrentStage,  // a number; only a stage that is on can become current
    Word,          // one of the words
    Number,        // a number of the range shifted by setOffset
};

// How `show` writes the value on the field's line.
enum class ShowForm : std::uint8_t {
    Value,  // "3"
    Step,   // "step 3"
    Count,  // the value + 1, for fields stored from 0 that count from 1
};

struct ValueWord {
    std::string_view word;
    int value;
    std::string_view meaning;  // what `show` adds in brackets; may be empty
};

// Where element i of a field stands in one of the key orders: first + i * stride.
struct Place {
    int first;
    int stride = 1;
};

// Reads and writes a member of MouseProfile, one element of it for an array.
struct FieldAccess {
    int (*read)(const MouseProfile& profile, int index);
    void (*write)(MouseProfile& profile, int index, int value);
    int count;  // 1, or the elements of an array
};

template <auto Member>
int readMember(const MouseProfile& profile, int index) {
    const auto& member = profile.*Member;
    if constexpr (std::is_class_v<std::remove_cvref_t<decltype(member)>>) {
        return static_cast<int>(member[static_cast<std::size_t>(index)]);
    } else {
        return static_cast<int>(member);
    }
}

template <auto Member>
void writeMember(MouseProfile& profile, int index, int value) {
    auto& member = profile.*Member;
    using Type = std::remove_cvref_t<decltype(member)>;
    if constexpr (std::is_class_v<Type>) {
        member[static_cast<std::size_t>(index)] = static_cast<typename Type::value_type>(value);
    } else {
        member = static_cast<Type>(value);
    }
}

template <auto Member>
constexpr FieldAccess memberAccess() {
    using Type = std::remove_cvref_t<decltype(std::declval<MouseProfile&>().*Member)>;
    int count = 1;
    if constexpr (std::is_class_v<Type>) {
        count = static_cast<int>(std::tuple_size_v<Type>);
    }
    return {&readMember<Member>, &writeMember<Member>, count};
}

struct ProfileField {
    std::string_view iniKey;   // an array's keys number its elements from 0: "K0"
    std::string_view setName;  // an array's names number its elements from 1: "button1"
    std::string_view jsonName;
    FieldAccess member;
    std::size_t readWidth = 5;  // the reading buffer with its terminating zero: 4 characters
    Narrowing narrowing = Narrowing::None;
    KeyRange range;  // what the window keeps the field in, as loaded
    Place writePlace;
    Place loadPlace;
    Place setPlace;
    SetRule setRule = SetRule::Number;
    int setOffset = 0;  // `set` takes the range + setOffset and stores the number - setOffset
    std::span<const ValueWord> words = {};
    std::string_view setNote = {};    // after the range in the list of valid values
    std::string_view showLabel = {};  // empty when `show` gives the field a section of its own
    int showLine = 0;
    ShowForm showForm = ShowForm::Value;
};

namespace fields {

// The stage keys keep up to 9 characters.
constexpr std::size_t kStageWidth = 10;

constexpr int kHighestDpiStep = 11;
constexpr int kHighestFireTime = 300;

inline constexpr std::array<ValueWord, 2> kOnOff{{{"on", 1, {}}, {"off", 0, {}}}};
inline constexpr std::array<ValueWord, 2> kWheelWords{{{"standard", 0, {}}, {"reversed", 1, {}}}};
inline constexpr std::array<ValueWord, 4> kLedWords{
    {{"breathing", 0, {}}, {"flashing", 1, {}}, {"steady", 2, {}}, {"off", 3, {}}}};
inline constexpr std::array<ValueWord, 4> kReportRateWords{
    {{"125hz", 0, {}}, {"250hz", 1, {}}, {"500hz", 2, {}}, {"1000hz", 3, {}}}};
// The mouse plays the macro while the button is held for any value but 0.
inline constexpr std::array<ValueWord, 2> kMacroModeWords{
    {{"toggle", 0, "a press plays the macro, another press stops it"},
     {"held", 1, "the macro repeats while the button is held"}}};

}  // namespace fields

// In the order of MouseProfile's members, which is also the order of the JSON object.
inline constexpr auto kProfileFields = std::to_array<ProfileField>({
    {.iniKey = "K",
     .setName = "button",
     .jsonName = "buttonFunction",
     .member = memberAccess<&MouseProfile::buttonFunction>(),
     .range = {0, kFunctionCodeCount - 1},
     .writePlace = {0},
     .loadPlace = {0},
     .setPlace = {0},
     .setRule = SetRule::FunctionName},
    {.iniKey = "DPI_LEVEL",
     .setName = "dpi-stage",
     .jsonName = "dpiLevel",
     .member = memberAccess<&MouseProfile::dpiLevel>(),
     .range = {0, kDpiStageCount - 1},
     .writePlace = {8},
     .loadPlace = {10},
     .setPlace = {16},
     .setRule = SetRule::CurrentStage,
     .setOffset = 1,
     .setNote = " (a stage that is on)"},
    {.iniKey = "WHEEL_STATUS",
     .setName = "wheel",
     .jsonName = "wheelStatus",
     .member = memberAccess<&MouseProfile::wheelStatus>(),
     .range = {0, 1},
     .writePlace = {9},
     .loadPlace = {8},
     .setPlace = {17},
     .setRule = SetRule::Word,
     .words = fields::kWheelWords,
     .showLabel = "Wheel setting",
     .showLine = 1},
    {.iniKey = "MACRO_MODE2",
     .setName = "macro-mode",
     .jsonName = "macroMode",
     .member = memberAccess<&MouseProfile::macroMode>(),
     .range = {0, 1},
     .writePlace = {10},
     .loadPlace = {9},
     .setPlace = {23},
     .setRule = SetRule::Word,
     .words = fields::kMacroModeWords,
     .showLabel = "Macro mode",
     .showLine = 6},
    {.iniKey = "DPI_SET",
     .setName = "dpi",
     .jsonName = "dpiSet",
     .member = memberAccess<&MouseProfile::dpiSet>(),
     .readWidth = fields::kStageWidth,
     .narrowing = Narrowing::Low8,
     .range = {0, fields::kHighestDpiStep},
     .writePlace = {11, 2},
     .loadPlace = {11, 2},
     .setPlace = {8},
     .setRule = SetRule::DpiStep},
    {.iniKey = "DPI_SET_EN",
     .setName = "dpi-on",
     .jsonName = "dpiEnabled",
     .member = memberAccess<&MouseProfile::dpiEnabled>(),
     .readWidth = fields::kStageWidth,
     .narrowing = Narrowing::Flag,
     .range = {0, 1},
     .writePlace = {12, 2},
     .loadPlace = {12, 2},
     .setPlace = {12},
     .setRule = SetRule::StageSwitch,
     .words = fields::kOnOff},
    {.iniKey = "LED_STATUS",
     .setName = "led",
     .jsonName = "ledStatus",
     .member = memberAccess<&MouseProfile::ledStatus>(),
     .narrowing = Narrowing::Low8,
     .range = {0, 3},
     .writePlace = {19},
     .loadPlace = {19},
     .setPlace = {18},
     .setRule = SetRule::Word,
     .words = fields::kLedWords,
     .showLabel = "LED mode",
     .showLine = 0},
    {.iniKey = "DPI_SPEED",
     .setName = "pointer-speed",
     .jsonName = "pointerSpeed",
     .member = memberAccess<&MouseProfile::pointerSpeed>(),
     .narrowing = Narrowing::Low8,
     .range = {0, 9},
     .writePlace = {20},
     .loadPlace = {20},
     .setPlace = {19},
     .setOffset = 1,
     .showLabel = "Pointer speed",
     .showLine = 2,
     .showForm = ShowForm::Step},
    {.iniKey = "WHEEL_SPEED",
     .setName = "scroll-lines",
     .jsonName = "wheelSpeed",
     .member = memberAccess<&MouseProfile::wheelSpeed>(),
     .narrowing = Narrowing::Low8,
     .range = {0, 9},
     .writePlace = {21},
     .loadPlace = {21},
     .setPlace = {20},
     .setOffset = 1,
     .showLabel = "Wheel lines",
     .showLine = 3,
     .showForm = ShowForm::Count},
    {.iniKey = "USB_SPEED",
     .setName = "report-rate",
     .jsonName = "pollingRate",
     .member = memberAccess<&MouseProfile::pollingRate>(),
     .narrowing = Narrowing::Low8,
     .range = {0, 3},
     .writePlace = {22},
     .loadPlace = {22},
     .setPlace = {22},
     .setRule = SetRule::Word,
     .words = fields::kReportRateWords,
     .showLabel = "Report rate",
     .showLine = 4,
     .showForm = ShowForm::Step},
    {.iniKey = "FIRE_TIME",
     .setName = "fire-interval",
     .jsonName = "fireTime",
     .member = memberAccess<&MouseProfile::fireTime>(),
     .range = {0, fields::kHighestFireTime},
     .writePlace = {23},
     .loadPlace = {23},
     .setPlace = {21},
     .setNote = " (ms)",
     .showLabel = "Fire time",
     .showLine = 5},
});

// One key: element `index` of field `field` (an index into kProfileFields).
struct FieldKey {
    int field = -1;
    int index = 0;

    constexpr const ProfileField& info() const {
        return kProfileFields[static_cast<std::size_t>(field)];
    }
};

constexpr int kProfileKeyCount = [] {
    int count = 0;
    for (const ProfileField& field : kProfileFields) {
        count += field.member.count;
    }
    return count;
}();

using KeyOrder = std::array<FieldKey, static_cast<std::size_t>(kProfileKeyCount)>;

// Every key at its place in one of the orders; a place taken twice is left as it was first
// filled, which orderIsComplete catches.
constexpr KeyOrder keysInOrder(Place ProfileField::*place) {
    KeyOrder keys{};
    for (int f = 0; f < static_cast<int>(kProfileFields.size()); ++f) {
        const ProfileField& field = kProfileFields[static_cast<std::size_t>(f)];
        for (int i = 0; i < field.member.count; ++i) {
            const int at = (field.*place).first + i * (field.*place).stride;
            if (at >= 0 && at < kProfileKeyCount && keys[static_cast<std::size_t>(at)].field < 0) {
                keys[static_cast<std::size_t>(at)] = {f, i};
            }
        }
    }
    return keys;
}

constexpr bool orderIsComplete(const KeyOrder& keys) {
    for (const FieldKey& key : keys) {
        if (key.field < 0) {
            return false;
        }
    }
    return true;
}

// The order saveProfile writes the keys in, and import checks them in.
inline constexpr KeyOrder kWriteOrder = keysInOrder(&ProfileField::writePlace);
// The order loadProfile reads them in: WHEEL_STATUS and MACRO_MODE2 before DPI_LEVEL.
inline constexpr KeyOrder kLoadOrder = keysInOrder(&ProfileField::loadPlace);
// The order `set` and its help list them in.
inline constexpr KeyOrder kSetOrder = keysInOrder(&ProfileField::setPlace);

static_assert(orderIsComplete(kWriteOrder), "two keys share a place in the written order");
static_assert(orderIsComplete(kLoadOrder), "two keys share a place in the load order");
static_assert(orderIsComplete(kSetOrder), "two settings share a place in set's order");

// The fields `show` gives a line of their own, in its order.
inline constexpr auto kShowLines = [] {
    constexpr auto kCount = [] {
        std::size_t count = 0;
        for (const ProfileField& field : kProfileFields) {
            count += field.showLabel.empty() ? 0 : 1;
        }
        return count;
    }();
    std::array<const ProfileField*, kCount> lines{};
    for (const ProfileField& field : kProfileFields) {
        if (!field.showLabel.empty()) {
            lines[static_cast<std::size_t>(field.showLine)] = &field;
        }
    }
    return lines;
}();

// Compared by line number, not by pointer: sanitizer builds cannot compare addresses at compile
// time.
static_assert(
    [] {
        for (std::size_t line = 0; line < kShowLines.size(); ++line) {
            if (std::ranges::none_of(kProfileFields, [line](const ProfileField& field) {
                    return !field.showLabel.empty() &&
                           static_cast<std::size_t>(field.showLine) == line;
                })) {
                return false;
            }
        }
        return true;
    }(),
    "the lines of show leave a gap");

// The key of a scalar member, as saveDpiLevel writes it alone.
template <auto Member>
const ProfileField& fieldOf() {
    for (const ProfileField& field : kProfileFields) {
        if (field.member.read == &readMember<Member>) {
            return field;
        }
    }
    return kProfileFields[0];
}

// The number a key holds once loaded: narrowed as the field says.
int narrowed(Narrowing narrowing, int value);

// "K3", "DPI_LEVEL".
std::string iniKeyName(const FieldKey& key);

// "button4", "dpi-stage".
std::string setName(const FieldKey& key);

using KeyNamer = std::string (*)(const FieldKey&);

// The names of an order's keys (iniKeyName or setName), made once.
template <const KeyOrder& Order, KeyNamer NameOf>
const std::array<std::string, Order.size()>& namesOf() {
    static const auto kNames = [] {
        std::array<std::string, Order.size()> names;
        std::ranges::transform(Order, names.begin(), NameOf);
        return names;
    }();
    return kNames;
}

// The same names as views, for the lists handed out as spans.
template <const KeyOrder& Order, KeyNamer NameOf>
const std::array<std::string_view, Order.size()>& nameViewsOf() {
    static const auto kViews = [] {
        std::array<std::string_view, Order.size()> views{};
        std::ranges::copy(namesOf<Order, NameOf>(), views.begin());
        return views;
    }();
    return kViews;
}

}  // namespace mdx
