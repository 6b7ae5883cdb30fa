/*
 * Builds the missing-file message with the file's path, in English or Chinese according to the
 * language number.
 */
#include "platform/file_messages.h"
#include "platform/ui_language.h"

namespace mdx {

std::string missingFileMessage(const std::filesystem::path& file, int uiLanguage) {
    if (UiLanguage(uiLanguage).isEnglish()) {
        return "Configuration file not found: " + file.string();
    }
    return "找不到配置文件：" + file.string();
}

}  // namespace mdx
