/*
 * Builds the sentences about a missing or unreadable file in English or Chinese; the reason in why
 * is inserted as given, so it stays untranslated in the Chinese text too.
 */
#include "profile/file_messages.h"
#include "profile/ui_language.h"

namespace mdx {

std::string missingFileMessage(const std::filesystem::path& file, UiLanguage uiLanguage) {
    if (uiLanguage.isEnglish()) {
        return "Configuration file not found: " + file.string();
    }
    return "找不到配置文件：" + file.string();
}

std::string unreadableFileMessage(const std::filesystem::path& file, const std::string& why,
                                  UiLanguage uiLanguage) {
    if (uiLanguage.isEnglish()) {
        return file.string() + " " + why + "; nothing is written over it";
    }
    return "无法读取 " + file.string() + "（" + why + "），不会覆盖该文件";
}

}  // namespace mdx
