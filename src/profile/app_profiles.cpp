/*
 * Stores rules that tie an application id to a profile number, as keys and values of one INI
 * section, and finds the profile for a running application. Ids are percent-encoded on the way
 * into a key and decoded on the way out, and they are compared in decoded form, so two spellings
 * of one id count as the same rule. Reading skips a bad rule and records a problem for it, while
 * writing refuses bad input before the file is touched. The on/off switch lives in another section
 * and is only reported: profileFor does not look at it.
 */
#include "profile/app_profiles.h"

#include <cctype>
#include <charconv>

#include "ini/ini.h"

namespace mdx {

namespace {

constexpr const char* kRulesOptionsSection = "Options";
// Wide enough to show what a user typed as a profile number in a message.
constexpr std::size_t kRuleValueWidth = 16;
constexpr int kRuleProfileCount = 5;

// Changes A to Z only and does not depend on the locale, so bytes above 0x7F must match exactly.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isIdBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

// The bytes an INI key cannot hold as they are: see the header.
bool idNeedsEscape(std::string_view id, std::size_t i) {
    // Without the unsigned type, bytes from 0x80 up could be negative and pass the test for being
    // below 0x20.
    const auto c = static_cast<unsigned char>(id[i]);
    // '=' would end the key early, and a bare '%' could be taken for an escape when the key is
    // decoded.
    if (c == '%' || c == '=' || c < 0x20 || c == 0x7F) {
        return true;
    }
    // These two matter only in first place, where the line would look like a comment or a section
    // header.
    if (i == 0 && (c == ';' || c == '[')) {
        return true;
    }
    // Blanks at either end would be lost to trimming, so " a b" becomes "%20a b" with the inner
    // one kept. Of the blanks only the space gets this far; the others are below 0x20 and already
    // escaped.
    return isIdBlank(static_cast<char>(c)) && (i == 0 || i + 1 == id.size());
}

int idHexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = lowerAscii(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// Takes the whole text or nothing: "3" is 3, while "3x", " 3", "6" and a number too large for int
// are refused.
std::optional<int> exactRuleProfile(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 1 ||
        number > kRuleProfileCount) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

bool sameIdIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string encodeAppId(std::string_view id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    key.reserve(id.size());
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (idNeedsEscape(id, i)) {
            const auto c = static_cast<unsigned char>(id[i]);
            // '=' is 0x3D, so its high half gives '3', its low half gives 'D', and "a=b" becomes
            // "a%3Db".
            key += '%';
            key += kHex[c >> 4];
            key += kHex[c & 0xF];
        } else {
            key += id[i];
        }
    }
    return key;
}

std::string decodeAppId(std::string_view key) {
    std::string id;
    id.reserve(key.size());
    for (std::size_t i = 0; i < key.size(); ++i) {
        // A '%' without two hex digits after it stays as it is, so a handwritten "100%" decodes to
        // itself. The length test keeps both digit reads inside the key.
        if (key[i] == '%' && i + 2 < key.size() && idHexDigit(key[i + 1]) >= 0 &&
            idHexDigit(key[i + 2]) >= 0) {
            id += static_cast<char>(idHexDigit(key[i + 1]) * 16 + idHexDigit(key[i + 2]));
            // Skips the two digits; the loop's own step then moves past the escape.
            i += 2;
        } else {
            id += key[i];
        }
    }
    return id;
}

Status checkAppId(std::string_view id) {
    if (id.empty()) {
        return Status::error("the application id is empty");
    }
    // The limit applies to the bytes of the decoded id, so its key in the file can be up to three
    // times as long.
    if (id.size() > kMaxAppIdLength) {
        return Status::error("the application id has " + std::to_string(id.size()) +
                             " characters; at most " + std::to_string(kMaxAppIdLength) +
                             " are allowed");
    }
    if (id.find_first_of("\r\n") != std::string_view::npos) {
        return Status::error("the application id holds a line break");
    }
    return {};
}

Result<int> parseAppProfile(std::string_view text) {
    if (const std::optional<int> number = exactRuleProfile(text)) {
        return *number;
    }
    return Result<int>::failure("\"" + std::string(text) +
                                "\" is not a profile: profiles are 1 to " +
                                std::to_string(kRuleProfileCount));
}

// The order of names counts before the order of rules. With names "firefox", "Navigator" and rules
// Navigator=2, firefox=3 the answer is 3. Among rules with the same id the first one wins.
std::optional<int> AppProfiles::profileFor(std::initializer_list<std::string_view> names) const {
    for (const std::string_view name : names) {
        // An empty name carries no information about the application, so the next one is tried.
        if (name.empty()) {
            continue;
        }
        for (const AppRule& rule : rules) {
            if (sameIdIgnoringCase(rule.id, name)) {
                return rule.profile;
            }
        }
    }
    return std::nullopt;
}

AppProfiles readAppProfiles(const std::filesystem::path& configPath) {
    // The switch and the rules come from one snapshot, not from two separate reads of the file.
    const ini::Snapshot file = ini::snapshot(configPath);
    AppProfiles read;
    read.enabled = file.readInt(kRulesOptionsSection, kAppProfilesOptionKey, kRuleValueWidth) != 0;
    for (auto& [key, value] : file.readSection(kAppProfilesSection)) {
        // Problems name the key as the file spells it, not the decoded id, so the user can find
        // the line.
        const std::string where = configPath.string() + " [" + kAppProfilesSection + "] " + key;
        std::string id = decodeAppId(key);
        if (const Status valid = checkAppId(id); !valid) {
            read.problems.push_back(where + ": " + valid.message() + "; the rule is ignored");
            continue;
        }
        const std::optional<int> profile = exactRuleProfile(value);
        if (!profile) {
            read.problems.push_back(where + ": \"" + value +
                                    "\" is not a profile 1 to 5; the rule is ignored");
            continue;
        }
        // Rules keep the section's order and repeated ids are not merged, which is what profileFor
        // relies on to choose the first.
        read.rules.push_back({std::move(id), *profile});
    }
    return read;
}

Status writeAppRule(const std::filesystem::path& configPath, std::string_view id, int profile) {
    if (Status valid = checkAppId(id); !valid) {
        return valid;
    }
    if (profile < 1 || profile > kRuleProfileCount) {
        // The number is already known to be out of range, so this parse must fail; it is called
        // for its message, which is then the same for typed and passed numbers.
        return parseAppProfile(std::to_string(profile)).status();
    }
    // A rule written by hand in another spelling of the same id is replaced, not doubled.
    std::string key = encodeAppId(id);
    for (const auto& [existing, value] :
         ini::snapshot(configPath).readSection(kAppProfilesSection)) {
        if (sameIdIgnoringCase(decodeAppId(existing), id)) {
            // Writing under the key as found makes the store overwrite it: with "Firefox" in the
            // file and id "firefox", the line stays "Firefox" and only its value changes.
            key = existing;
            break;
        }
    }
    return ini::writeString(configPath, kAppProfilesSection, key, std::to_string(profile));
}

// The result tells three cases apart: true when a rule was removed, false when no rule has this
// id, and a failure when the file could not be changed.
Result<bool> removeAppRule(const std::filesystem::path& configPath, std::string_view id) {
    for (const auto& [existing, value] :
         ini::snapshot(configPath).readSection(kAppProfilesSection)) {
        if (sameIdIgnoringCase(decodeAppId(existing), id)) {
            // Deletes by the key as the file spells it, since encoding the id again could give
            // another spelling, such as "%3D" for a handwritten "%3d".
            if (Status removed = ini::deleteKey(configPath, kAppProfilesSection, existing);
                !removed) {
                return removed;
            }
            return true;
        }
    }
    return false;
}

Status writeAppProfilesEnabled(const std::filesystem::path& configPath, bool enabled) {
    // readAppProfiles takes any number other than 0 as on, so "1" and "0" read back as written.
    return ini::writeString(configPath, kRulesOptionsSection, kAppProfilesOptionKey,
                            enabled ? "1" : "0");
}

}  // namespace mdx
