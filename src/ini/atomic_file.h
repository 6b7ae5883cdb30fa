#pragma once

// Files replaced as a whole: a crash or power loss leaves either the old or the new content,
// never a truncated file.

#include <filesystem>
#include <string_view>

#include "base/status.h"

namespace mdx {

// Writes bytes to a new file in the same folder, flushes it to disk and renames it over file,
// then flushes the folder. The permission bits (and, for root, the owner) of an existing file
// are kept; a new file gets 0666 less the umask. A missing folder, a read-only file or folder
// leave everything as it was and give an error. A symbolic link is followed: its target is
// replaced. Temporary files of the same file left by writers that were killed are removed first.
Status replaceFile(const std::filesystem::path& file, std::string_view bytes);

// Removes the temporary files of file (".<name>.tmp<pid>.<n>" beside it) whose writing process
// has ended; those of live processes, this one included, and every other name stay.
void removeStaleTemporaries(const std::filesystem::path& file);

struct HeldFolder;

// An advisory lock (flock) that serialises the writers of one file between processes. It is
// taken on the folder, not on the file: the file is replaced by a rename on every write, so a
// lock on its inode would be left behind on the old file, while the folder stays the same
// inode for as long as the file lives in it. This also covers a file that does not exist yet.
// All INI files of one folder share the lock; writes are short, so that costs nothing.
//
// A read-modify-write holds one lock from the read to the replacement, and the writes inside it
// take the lock again: on the thread that holds it, a second FolderLock of the same folder joins
// the first (a second flock of this process would wait for itself). Other threads of the
// process wait for it as other processes do.
class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path& file);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The error when the folder could not be opened or locked.
    const Status& status() const { return status_; }

  private:
    HeldFolder* folder_ = nullptr;  // null when opening or locking failed
    Status status_;
};

// The file a write goes to: file itself, or the target of a symbolic link.
std::filesystem::path writeTarget(const std::filesystem::path& file);

}  // namespace mdx
