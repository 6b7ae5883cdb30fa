/*
 * Decides which folder holds the settings, makes sure it can be used and says where the skins are.
 * processDataDirSearch gathers the candidate folders from the process and its environment;
 * locateDataDir then picks one, fills it from the defaults, checks config.ini and returns the
 * paths. The development defaults folder is shared state in a function-local static, so it has to
 * be set before processDataDirSearch runs to have an effect. Default files are written under a
 * temporary name and then linked into place, which leaves an existing target as it is.
 */
#include "profile/data_dir.h"
#include "base/unique_fd.h"
#include "ini/regular_file.h"
#include "profile/ui_language.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace mdx {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Falls through from the environment to the password database and last to the temporary folder.
// With XDG_CONFIG_HOME unset or relative and HOME=/home/u the result is /home/u/.config.
fs::path userConfigHome() {
    // Relative values of XDG_CONFIG_HOME are to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return fs::path(home) / ".config";
    }
    // getpwuid returns storage that a later call may overwrite, so pw_dir is copied into a path at
    // once.
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
        return fs::path(user->pw_dir) / ".config";
    }
    return fs::temp_directory_path();
}

// The error_code overload makes a missing or unreachable path count as "no" instead of throwing.
// Links are followed, so a link to a regular file counts as a file.
bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Asks for listing and entering the folder, not for writing: a read-only folder passes, and fails
// later only if config.ini has to be copied into it.
Status usableFolder(const fs::path& dir) {
    if (!isFolder(dir)) {
        return Status::error("data folder " + quoted(dir) + " does not exist or is not a folder");
    }
    if (access(dir.c_str(), R_OK | X_OK) != 0) {
        return Status::error("cannot read data folder " + quoted(dir) + ": " +
                             std::strerror(errno));
    }
    return {};
}

// write may take fewer bytes than asked, so the loop goes on from what was accepted: if 4 of 10
// bytes are taken, the next call starts at offset 4 with 6 left.
Status writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A signal arrived before anything was written; the same range is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Status::error(std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushing here, before copyIfMissing links the file, keeps the final name from appearing
    // ahead of its contents.
    return fsync(fd) == 0 ? Status() : Status::error(std::strerror(errno));
}

// Copies source to target through a temporary file, so target is either missing or whole, and
// never replaces a target that appeared meanwhile.
Status copyIfMissing(const fs::path& source, const fs::path& target) {
    const RegularFileRead read = readRegularFile(source, kMaxSettingsFileBytes);
    if (!read.ok()) {
        return Status::error(quoted(source) + " " + read.problem());
    }
    const std::string& bytes = read.bytes;
    // The temporary file lies beside the target because a hard link cannot cross file systems.
    // mkstemp replaces the X's in this string, so the later link and unlink use the real name.
    std::string temporary = target.string() + ".XXXXXX";
    UniqueFd fd(mkstemp(temporary.data()));
    if (!fd.valid()) {
        return Status::error("cannot create a file in " + quoted(target.parent_path()) + ": " +
                             std::strerror(errno));
    }
    // mkstemp makes the file private; a data file is as readable as the user's other files.
    fchmod(fd.get(), 0644);
    Status written = writeAll(fd.get(), bytes);
    fd.reset();
    if (written) {
        // link fails with EEXIST when the name is taken, where rename would replace the file. That
        // case counts as success, since a target is there and stays untouched.
        if (link(temporary.c_str(), target.c_str()) != 0 && errno != EEXIST) {
            written = Status::error(std::strerror(errno));
        }
    }
    // Once linked, the file has two names and this removes the extra one; after a failure it
    // removes the incomplete copy.
    unlink(temporary.c_str());
    if (!written) {
        return Status::error("cannot write " + quoted(target) + ": " + written.message());
    }
    return {};
}

// Only the first defaults folder holding config.ini supplies files, even when it lacks some of the
// others. If none holds one, nothing is copied and the result is still success.
Status fillFromDefaults(const fs::path& dataDir, const std::vector<fs::path>& defaultsDirs) {
    for (const fs::path& defaults : defaultsDirs) {
        if (!isFile(defaults / "config.ini")) {
            continue;
        }
        for (const char* name : kDefaultDataFiles) {
            const fs::path target = dataDir / name;
            std::error_code error;
            // symlink_status looks at the link itself, so a dangling link counts as present and is
            // not filled; locateDataDir reports such a link for config.ini.
            if (fs::exists(fs::symlink_status(target, error)) || !isFile(defaults / name)) {
                continue;
            }
            Status copied = copyIfMissing(defaults / name, target);
            // Without config.ini the folder is of no use; a missing macro file is reported
            // by the macro loader when it is needed.
            if (!copied && std::string_view(name) == "config.ini") {
                return copied;
            }
        }
        return {};
    }
    return {};
}

// The data folder's own skins win over the defaults. Unlike in fillFromDefaults, a defaults folder
// needs no config.ini to be chosen, and the path returned when nothing is found does not exist as
// a folder.
fs::path skinsFolder(const fs::path& dataDir, const std::vector<fs::path>& defaultsDirs) {
    if (isFolder(dataDir / "skins")) {
        return dataDir / "skins";
    }
    for (const fs::path& defaults : defaultsDirs) {
        if (isFolder(defaults / "skins")) {
            return defaults / "skins";
        }
    }
    return dataDir / "skins";
}

}  // namespace

DataPaths::DataPaths(fs::path dataDir, fs::path skinsDir)
    : dataDir_(std::move(dataDir)), skinsDir_(std::move(skinsDir)) {}

fs::path DataPaths::userMacroPath(UiLanguage uiLanguage) const {
    return dataDir_ / (uiLanguage.isEnglish() ? "Macro_EN.dat" : "Macro_CN.dat");
}

fs::path DataPaths::factoryMacroPath(UiLanguage uiLanguage) const {
    return skinsDir_ / (uiLanguage.isEnglish() ? "INI_EN" : "INI_CN") / "defMacro.dat";
}

namespace {

// Returns a reference, so the setter and the search work on the same path, which is empty until it
// is set.
fs::path& developmentDefaultsDir() {
    static fs::path dir;
    return dir;
}

}  // namespace

void setDevelopmentDefaultsDir(fs::path dir) {
    developmentDefaultsDir() = std::move(dir);
}

DataDirSearch processDataDirSearch(std::optional<fs::path> explicitDir) {
    DataDirSearch search;
    search.explicitDir = std::move(explicitDir);
    std::error_code error;
    // The link names the running executable. If it cannot be read, executableDir stays empty, and
    // both the portable layout and the defaults beside the program are skipped.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        search.executableDir = executable.parent_path();
    }
    search.userDir = userConfigHome() / "mdx-gmouse";
    // The data beside an installed program first, so a package built with another prefix
    // (or a moved installation) finds its own files.
    if (!search.executableDir.empty()) {
        // For a program /opt/m/bin/x, executableDir is /opt/m/bin and this adds
        // /opt/m/share/mdx-gmouse.
        search.defaultsDirs.push_back(search.executableDir.parent_path() / "share/mdx-gmouse");
    }
    search.defaultsDirs.push_back(MDX_INSTALL_DATADIR);
    if (!developmentDefaultsDir().empty()) {
        search.defaultsDirs.push_back(developmentDefaultsDir());
    }
    return search;
}

Result<DataPaths> locateDataDir(const DataDirSearch& search) {
    fs::path dataDir;
    bool fill = true;
    if (search.explicitDir && search.explicitDir->empty()) {
        return Status::error("the data folder name is empty");
    }
    if (search.explicitDir) {
        std::error_code error;
        dataDir = fs::absolute(*search.explicitDir, error);
        if (error) {
            return Status::error("data folder " + quoted(*search.explicitDir) + ": " +
                                 error.message());
        }
    } else if (!search.executableDir.empty() && isFile(search.executableDir / "config.ini")) {
        dataDir = search.executableDir;
        // A portable folder was chosen because it already has config.ini; it is used as it stands,
        // without copying default files.
        fill = false;
    } else {
        dataDir = search.userDir;
        std::error_code error;
        fs::create_directories(dataDir, error);
        if (error) {
            return Status::error("cannot create data folder " + quoted(dataDir) + ": " +
                                 error.message());
        }
    }
    dataDir = dataDir.lexically_normal();
    if (Status usable = usableFolder(dataDir); !usable) {
        return usable;
    }
    if (fill) {
        // Runs before the checks of config.ini below, so that they also cover a copy made just
        // now.
        if (Status filled = fillFromDefaults(dataDir, search.defaultsDirs); !filled) {
            return filled;
        }
    }
    // A config.ini that is missing reads as empty, one that cannot be read is an error.
    const fs::path config = dataDir / "config.ini";
    std::error_code error;
    // Reading would see an empty file and the first write would replace the link.
    if (fs::is_symlink(fs::symlink_status(config, error)) && !fs::exists(config, error)) {
        return Status::error(quoted(config) + " is a symbolic link to " +
                             quoted(fs::read_symlink(config, error)) +
                             ", which does not exist; correct or remove the link");
    }
    // exists follows links, so a link to a folder is refused here just like a folder named
    // config.ini.
    if (fs::exists(config, error) && !isFile(config)) {
        return Status::error(quoted(config) + " is not a file");
    }
    if (isFile(config) && access(config.c_str(), R_OK) != 0) {
        return Status::error("cannot read " + quoted(config) + ": " + std::strerror(errno));
    }
    return DataPaths(dataDir, skinsFolder(dataDir, search.defaultsDirs));
}

}  // namespace mdx
