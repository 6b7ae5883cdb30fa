#pragma once

// Gathers the facts `mdx-gmouse check` judges. Every part that asks the machine is a seam, so
// tests run the gathering against fake nodes, folders and answers.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "device/udev_enumerator.h"
#include "profile/data_dir.h"

namespace mdx::cli {

struct CheckSystem {
    std::unique_ptr<HidrawEnumerator> enumerator;
    // Opens a node as the program does: a descriptor, or -1 and errno.
    std::function<int(const std::string& devnode)> openNode;
    std::vector<std::filesystem::path> udevRuleDirs;
    std::filesystem::path udevControlSocket;  // exists while udev runs
    std::function<DesktopSettingsFacts()> desktopSettings;
    std::function<TrayPresence()> tray;
    std::function<DisplaySession()> session;
    std::function<RunningFacts()> running;
    std::function<std::optional<NotificationServer>()> notificationServer;
    // The state of the program's GNOME Shell extension, which tells the window in front.
    std::function<GnomeExtensionReport()> gnomeExtension;
};

// The machine this process runs on.
CheckSystem linuxCheckSystem();

// The name of the desktop-settings backend of this session and what it can set.
DesktopSettingsFacts probeDesktopSettings();

// Which of the user's windows, `run` and simulated mice are running.
RunningFacts probeRunning();

std::vector<MouseNodeFacts> probeMouseNodes(HidrawEnumerator& enumerator,
                                            const std::function<int(const std::string&)>& open);
UdevFacts probeUdev(const std::vector<std::filesystem::path>& ruleDirs,
                    const std::filesystem::path& controlSocket);
// Locates the data folder as every command does (completing it from the installed defaults)
// and reads each of its files.
DataFolderFacts probeDataFolder(const DataDirSearch& search);

CheckFacts gatherCheckFacts(CheckSystem& system, const DataDirSearch& search);

}  // namespace mdx::cli
