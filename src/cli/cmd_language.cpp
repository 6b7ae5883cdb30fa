// language [en|cn]: prints or sets the interface language.

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/through_instance.h"
#include "profile/init_settings.h"
#include "profile/ui_language.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kLanguageCommand = "language";

struct LanguageOptions {
    // Empty when the command is given without LANGUAGE, which makes it print the setting instead
    // of changing it.
    std::optional<std::string> language;
    std::optional<std::filesystem::path> dataDir;
};

int runLanguage(const LanguageOptions& options) {
    const std::optional<DataPaths> paths = openDataFolder(kLanguageCommand, options.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    const std::filesystem::path configPath = paths->configPath();
    if (!options.language) {
        // Prints the same words that LANGUAGE takes, so the output can be passed back to the
        // command later.
        std::cout << (readUiLanguage(configPath).isEnglish() ? "en" : "cn") << '\n';
        return kExitOk;
    }
    const UiLanguage uiLanguage =
        *options.language == "en" ? UiLanguage::english() : UiLanguage::chinese();
    // The setting is stored before the instance is contacted, because the instance is asked to
    // reload what is stored. A failed write ends the command and leaves the instance alone.
    if (const Status written = writeUiLanguage(configPath, uiLanguage); !written) {
        return fail(kLanguageCommand, written.message(), kExitFailure);
    }
    const std::string now = std::string("The interface language is now ") +
                            (uiLanguage.isEnglish() ? "English" : "Chinese");
    const std::string inInstance = now + "; the running instance has switched to it.";
    InstanceRequest request;
    request.reloadedMessage = inInstance;
    // A status means the request was dealt with through an instance, and it becomes the exit
    // status. Without one the setting is stored all the same, so the command succeeds with a
    // message of its own.
    if (const std::optional<int> status = throughRunningInstance(kLanguageCommand, request)) {
        return *status;
    }
    std::cout << now << "; a running window follows at its next start.\n";
    return kExitOk;
}

}  // namespace

CommandRunner addLanguageCommand(CLI::App& app) {
    // Shared with the runner, since parsing fills the fields only after this function has
    // returned.
    auto options = std::make_shared<LanguageOptions>();
    CLI::App* command =
        app.add_subcommand(std::string(kLanguageCommand), "prints or sets the interface language");
    command->add_option("LANGUAGE", options->language, "en (English) or cn (Chinese)")
        ->check(CLI::IsMember({"en", "cn"}, CLI::ignore_case));
    addDataDirOption(*command, options->dataDir);
    return [options] { return runLanguage(*options); };
}

}  // namespace mdx::cli
