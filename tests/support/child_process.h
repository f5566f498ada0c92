#pragma once

// Work that may block or eat memory when it is wrong, run in a child
// process: a read that waits on a FIFO fails the test instead of hanging it,
// and one that reads /dev/zero to its end runs out of a bounded address
// space instead of the machine's memory.

#include "tests/support/sanitizer.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace kestrin::test {

/// @brief Runs @p work in a child process and gives its exit code (-1 when a
/// signal ended it), or nothing when it had not finished after @p timeout
/// (it is killed then).
inline std::optional<int> exit_code_of_child(const std::function<int()>& work, std::chrono::seconds timeout)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!UNDER_SANITIZER) {
            const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        ::_exit(work());
    }
    if (child < 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::optional<int>(-1);
}

} // namespace kestrin::test
