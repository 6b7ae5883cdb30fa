/*
 * Builds key names from the field table and narrows values by its rules; a scalar field keeps its
 * plain name.
 */
#include "profile/profile_fields.h"

namespace mdx {

namespace {

std::string numbered(std::string_view name, const FieldKey& key, int first) {
    if (key.info().member.count == 1) {
        return std::string(name);
    }
    // Element 3 gives "K3" with first 0 and "button4" with first 1.
    return std::string(name) + std::to_string(key.index + first);
}

}  // namespace

int narrowed(Narrowing narrowing, int value) {
    switch (narrowing) {
        case Narrowing::None:
            return value;
        case Narrowing::Low8:
            // 260 becomes 4, and -1 becomes 255.
            return static_cast<std::uint8_t>(value);
        case Narrowing::Flag:
            return value != 0 ? 1 : 0;
    }
    return value;
}

std::string iniKeyName(const FieldKey& key) {
    return numbered(key.info().iniKey, key, 0);
}

std::string setName(const FieldKey& key) {
    return numbered(key.info().setName, key, 1);
}

}  // namespace mdx
