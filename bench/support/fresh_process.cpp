/*
 * Runs the body in a forked child, so whatever it allocates or changes dies with that process, and
 * carries its fixed-size result back through a pipe; the parent reads up to bytes, reaps the child
 * and throws unless all bytes arrived and the child exited with status 0. Without fork the body
 * runs in place.
 */
#include "support/fresh_process.h"

#if defined(__unix__) || defined(__APPLE__)
#define KESTRIN_BENCH_FORK 1
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <vector>

namespace kestrin::bench {

void run_in_fresh_process(const std::function<void(void* result)>& body, void* result, std::size_t bytes)
{
#ifdef KESTRIN_BENCH_FORK
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        close(channel[0]);
        int status = 0;
        try {
            // The child fills its own buffer: its memory is a copy, so writing into result would
            // never reach the parent.
            std::vector<char> out(bytes);
            body(out.data());
            const char* at = out.data();
            std::size_t left = bytes;
            while (left > 0) {
                const ssize_t written = write(channel[1], at, left);
                if (written <= 0) {
                    status = 1;
                    break;
                }
                at += written;
                left -= std::size_t(written);
            }
        } catch (...) {
            status = 1;
        }
        // No destructors and no exit handlers: they belong to the parent.
        _exit(status);
    }
    // Closing the write end here lets read return zero once the child exits, rather than blocking
    // on a short transfer.
    close(channel[1]);
    auto* at = static_cast<char*>(result);
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = read(channel[0], at + got, bytes - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != bytes || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the run in a fresh process failed");
#else
    body(result);
#endif
}

} // namespace kestrin::bench
