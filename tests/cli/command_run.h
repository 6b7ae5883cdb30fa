/*
 * Builds a shell command around the mdx-gmouse binary, waits for it and returns the exit status
 * with both output streams. The data folder lasts as long as its CommandFolder, so a later run
 * sees what an earlier one stored. Calls that need the data folder go through run, which hands the
 * finished words to runBare; profile parses what such a run printed.
 */
#pragma once

// Runs the built mdx-gmouse with a fresh data folder of its own.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "source_paths.h"
#include "support/temp_dir.h"

namespace mdx::test {

struct CommandOutcome {
    int status;
    std::string out;
    std::string err;
};

class CommandFolder {
  public:
    CommandFolder() { std::filesystem::create_directory(data()); }

    std::filesystem::path data() const { return dir_ / "data"; }
    std::filesystem::path config() const { return data() / "config.ini"; }
    const TempDir& dir() const { return dir_; }

    // mdx-gmouse with the words and --data-dir of this folder's data folder.
    CommandOutcome run(std::vector<std::string> words) const {
        words.push_back("--data-dir");
        words.push_back(data().string());
        return runBare(words);
    }

    CommandOutcome runBare(const std::vector<std::string>& words) const {
        // Relative paths resolve inside the temporary folder, and the user's own configuration
        // folder stays out of the run.
        std::string command = "cd '" + dir_.path().string() + "' && env XDG_CONFIG_HOME='" +
                              (dir_ / "xdg").string() + "' '" MDX_BINARY "'";
        for (const std::string& word : words) {
            // Single quotes keep spaces and empty words intact, so a word must not hold a single
            // quote itself.
            command += " '" + word + "'";
        }
        command += " >'" + (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() +
                   "' </dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir_ / "out.txt"),
                readFile(dir_ / "err.txt")};
    }

    // The "profile" object of show --json.
    nlohmann::json profile(const std::string& number) const {
        const CommandOutcome shown = run({"show", "--json", "--profile", number});
        // With exceptions off, unparsable output gives a discarded value, which profile returns as
        // it is.
        const nlohmann::json json = nlohmann::json::parse(shown.out, nullptr, false);
        return json.is_object() ? json.value("profile", nlohmann::json()) : json;
    }

  private:
    TempDir dir_;
};

}  // namespace mdx::test
