#pragma once

// Where no desktop tells which application is in front, the running processes stand in for it:
// the source looks through /proc when it starts and then every 2 seconds (never more often),
// and only while there are rules; without rules it still wakes at that pace to ask for them. It
// tells its listener the process whose executable (the file name of /proc/PID/exe, compared without
// regard to case) comes first in ruleExecutables(), as a FocusedApplication with executable (as the
// file is named) and pid; of several processes of that executable, the lowest pid. It tells again
// only when that changes, and an empty one when no process with a rule runs any longer (also when
// the rules are gone).

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/focus_source.h"
#include "desktop/scan_timer.h"

namespace mdx {

inline constexpr std::chrono::seconds kProcessScanInterval{2};

// The executables that have rules, the preferred first (the caller puts the rule of the highest
// profile first). Called on the source's thread before each look.
using RuleExecutables = std::function<std::vector<std::string>()>;

// procRoot: /proc, or a folder of the same form for tests.
std::unique_ptr<FocusSource> makeProcessFocusSource(
    std::filesystem::path procRoot, RuleExecutables ruleExecutables,
    std::unique_ptr<ScanTimer> timer = makeScanTimer(kProcessScanInterval));

}  // namespace mdx
