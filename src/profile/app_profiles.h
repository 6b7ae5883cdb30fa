#pragma once

// The application rules of config.ini: section "AppProfiles" maps an application id to a
// profile 1-5, and [Options] "AppProfiles" turns the switching on. An id is matched ignoring
// ASCII case against the names a desktop gives of the application in front.
//
// Ids are written as keys, whose INI reading would cut them at '=', drop leading and trailing
// blanks and read a leading ';' or '[' as a comment or a section. Such characters are written
// as %XX (hexadecimal byte), and so is '%' itself; every other byte is written as it is.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace mdx {

inline constexpr const char* kAppProfilesSection = "AppProfiles";
inline constexpr const char* kAppProfilesOptionKey = "AppProfiles";
// Longer ids are refused: WM_CLASS names, app_ids and file names are far shorter.
inline constexpr std::size_t kMaxAppIdLength = 255;

struct AppRule {
    std::string id;  // as the desktop names the application
    int profile = 1;

    bool operator==(const AppRule&) const = default;
};

struct AppProfiles {
    bool enabled = false;
    std::vector<AppRule> rules;  // in file order, ids unique ignoring case
    // One line per hand-edited rule that is ignored, naming the key and why.
    std::vector<std::string> problems;

    // The profile of the first name (in the order given) that has a rule; empty names never
    // match.
    std::optional<int> profileFor(std::initializer_list<std::string_view> names) const;
};

// The id as a key of the file, and back. decodeAppId leaves a '%' that is not followed by two
// hexadecimal digits as it is.
std::string encodeAppId(std::string_view id);
// Whether two ids name one application: ASCII letters match whatever their case.
bool sameIdIgnoringCase(std::string_view a, std::string_view b);
std::string decodeAppId(std::string_view key);

// The id and profile of `apps set`, checked: an empty id, one longer than kMaxAppIdLength, a
// line break in it, and a profile that is not a number 1-5 are refused with a sentence saying
// why.
Status checkAppId(std::string_view id);
Result<int> parseAppProfile(std::string_view text);

AppProfiles readAppProfiles(const std::filesystem::path& configPath);
// Each of these is one atomic replacement of config.ini; the caller holds its FolderLock when
// it read the file first.
Status writeAppRule(const std::filesystem::path& configPath, std::string_view id, int profile);
// Whether a rule of that id (ignoring case) was there.
Result<bool> removeAppRule(const std::filesystem::path& configPath, std::string_view id);
Status writeAppProfilesEnabled(const std::filesystem::path& configPath, bool enabled);

}  // namespace mdx
