#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "cli/args.h"
#include "cli/commands.h"
#include "macro/macro_editor.h"
#include "macro/macro_file.h"
#include "platform/ini.h"

namespace mdx::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = "usage: mdx-gmouse macros [--file FILE] [--json] [--data-dir DIR]";

// The folder that holds config.ini and the macro files: the executable's folder when it holds
// config.ini, else the per-user folder.
fs::path defaultDataDir() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error && fs::is_regular_file(exe.parent_path() / "config.ini", error)) {
        return exe.parent_path();
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != 0) {
        return fs::path(config) / "mdx-gmouse";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "") / ".config" / "mdx-gmouse";
}

// The user macro file of the language in "VER_SEL" (low 8 bits; 0 is Chinese).
fs::path languageMacroFile(const fs::path& dataDir) {
    const int language = ini::readInt(dataDir / "config.ini", "Init", "VER_SEL", 5) & 0xFF;
    return dataDir / (language != 0 ? "Macro_EN.dat" : "Macro_CN.dat");
}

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
    const Args parsed(args, {"--json"}, {"--file", "--data-dir"});
    if (!parsed.error().empty() || !parsed.positionals().empty()) {
        std::cerr << "mdx-gmouse macros: "
                  << (parsed.error().empty() ? "unexpected argument " + parsed.positionals()[0]
                                             : parsed.error())
                  << '\n'
                  << kUsage << '\n';
        return kExitUsage;
    }
    fs::path file;
    if (const auto chosen = parsed.value("--file")) {
        file = fs::absolute(*chosen);
    } else {
        const auto dataDir = parsed.value("--data-dir");
        file = languageMacroFile(dataDir ? fs::absolute(*dataDir) : defaultDataDir());
    }

    std::error_code error;
    StderrNotifier notifier;
    auto store = std::make_unique<MacroStore>();
    loadMacroFile(*store, file, MacroTable::kUser, notifier);
    if (!fs::is_regular_file(file, error)) {
        std::cerr << "mdx-gmouse macros: no macro file " << file.string() << '\n';
        return kExitFailure;
    }
    std::cout << (parsed.has("--json") ? macrosJson(*store) : macrosText(*store, file));
    return kExitOk;
}

}  // namespace mdx::cli
