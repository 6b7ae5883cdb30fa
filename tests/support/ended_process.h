#pragma once

// The pid of a process that has ended and been reaped: a pid no process of ours holds, for the
// files and locks that name their writer.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mdx::test {

inline pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace mdx::test
