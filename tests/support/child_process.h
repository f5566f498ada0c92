#pragma once

// Work that must not touch the test process, run in a child made by fork: a
// read that waits on a FIFO fails the test instead of hanging it, one that
// reads /dev/zero to its end runs out of a bounded address space instead of
// the machine's memory, and a resource limit (open files, address space) is
// set for the child alone. What the work answers comes back through its exit
// code or a pipe.

#include "tests/support/sanitizer.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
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

/// @brief Runs @p work in a child process and gives back the text it
/// answered; a child that threw says what it threw, and one that did not end
/// by itself says so after what it wrote.
inline std::string run_in_child(const std::function<std::string()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return "no child";
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string said;
        try {
            said = work();
        } catch (const std::exception& failure) {
            said = std::string("failure: ") + failure.what();
        } catch (...) {
            said = "failure";
        }
        const char* at = said.data();
        std::size_t left = said.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], at, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            at += written;
            left -= std::size_t(written);
        }
        // Nothing of the test program runs on in the child: no destructors,
        // no buffered output written twice.
        ::_exit(left == 0 ? 0 : 1);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        said.append(buffer, std::size_t(got));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        said += " (the child did not end normally)";
    return said;
}

/// @brief Holds this process's address space to what it maps now and
/// @p headroom bytes more (ulimit -v), for the child that runs out of
/// memory; false when the limit cannot be set or the mapping not told
/// (there is no /proc/self/statm).
inline bool limit_address_space(rlim_t headroom)
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit low{limit, limit};
    return pages != 0 && ::setrlimit(RLIMIT_AS, &low) == 0;
}

} // namespace kestrin::test
