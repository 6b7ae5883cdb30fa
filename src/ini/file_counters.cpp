/*
 * Creates the process's one set of counters on first use.
 */
#include "ini/file_counters.h"

namespace mdx {

FileCounters& fileCounters() {
    static FileCounters counters;
    return counters;
}

}  // namespace mdx
