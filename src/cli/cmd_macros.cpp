#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "macro/macro_editor.h"
#include "macro/macro_file.h"
#include "platform/file_messages.h"
#include "profile/init_settings.h"

namespace mdx::cli {

namespace {

namespace fs = std::filesystem;

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string macrosJson(const MacroStore& store) {
    std::ostringstream out;
    out << "{\"userMacroCount\": " << store.userMacroCount << ", \"macros\": [";
    for (int i = 0; i < store.userMacroCount; ++i) {
        const MacroSlot& slot = store.userMacros[i];
        out << (i > 0 ? ", " : "") << "{\"name\": " << jsonString(utf16ToUtf8(slotName(slot)))
            << ", \"repeatEnabled\": " << int{slot.repeatEnabled}
            << ", \"repeatCount\": " << slot.repeatCount
            << ", \"eventCount\": " << int{slot.eventCount} << ", \"events\": [";
        for (int k = 0; k < slot.eventCount; ++k) {
            const MacroEvent event = eventAt(slot, k);
            out << (k > 0 ? ", " : "") << "{\"code\": " << int{event.code}
                << ", \"action\": " << int{event.action} << ", \"delayMs\": " << event.delayMs
                << "}";
        }
        out << "]}";
    }
    out << "]}\n";
    return out.str();
}

// The macros as the macro panel lists them: name, repeat setting and the event list's lines.
std::string macrosText(const MacroStore& store, const fs::path& file) {
    std::ostringstream out;
    out << file.string() << ": " << store.userMacroCount
        << (store.userMacroCount == 1 ? " macro\n" : " macros\n");
    for (int i = 0; i < store.userMacroCount; ++i) {
        const MacroSlot& slot = store.userMacros[i];
        out << '\n' << i + 1 << ". " << utf16ToUtf8(slotName(slot)) << "  (";
        if (slot.repeatEnabled != 0) {
            out << "repeat " << slot.repeatCount << " times, ";
        }
        out << int{slot.eventCount} << (slot.eventCount == 1 ? " event)\n" : " events)\n");
        for (const std::string& line : eventListLines(slot)) {
            out << "    " << line << '\n';
        }
    }
    return out.str();
}

}  // namespace

int runMacros(std::span<const std::string_view> args) {
    constexpr std::string_view kCommand = "macros";
    const Args parsed(args, {"--json"}, {"--file", "--data-dir"});
    if (!checkUsage(kCommand, parsed, 0)) {
        return kExitUsage;
    }
    fs::path file;
    int uiLanguage = 0;  // a file given by name is read without a data folder
    if (const auto chosen = parsed.value("--file")) {
        file = fs::absolute(*chosen);
    } else {
        const std::optional<DataPaths> paths = openDataFolder(kCommand, parsed);
        if (!paths) {
            return kExitFailure;
        }
        uiLanguage = readUiLanguage(paths->configPath());
        file = paths->userMacroPath(uiLanguage);
    }
    if (std::error_code error; !fs::is_regular_file(file, error)) {
        return fail(kCommand, missingFileMessage(file, uiLanguage), kExitFailure);
    }

    StderrNotifier notifier;
    auto store = std::make_unique<MacroStore>();
    loadMacroFile(*store, file, MacroTable::User, uiLanguage, notifier);
    std::cout << (parsed.has("--json") ? macrosJson(*store) : macrosText(*store, file));
    return kExitOk;
}

}  // namespace mdx::cli
