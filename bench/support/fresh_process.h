#pragma once

// Runs one benchmark iteration in a process of its own, forked for it, so
// that it starts with no memory of its own as a real run does: on a virtual
// machine the first touch of a page can cost more than the work done on it,
// and an iteration that reuses the memory of the one before measures a run
// nobody makes. The child hands back a result of plain bytes through a pipe.
// Where there is no fork, the body runs in this process.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace kestrin::bench {

/// @brief Runs @p body in a child process and copies @p bytes bytes of what
/// it writes to @p result back. @throws std::runtime_error when the child
/// fails (an exception in @p body, a crash) or cannot be started.
void run_in_fresh_process(const std::function<void(void* result)>& body, void* result, std::size_t bytes);

/// @brief The result of @p body, run in a fresh process.
template <typename Result, typename Body>
Result in_fresh_process(Body&& body)
{
    static_assert(std::is_trivially_copyable_v<Result>, "a result crosses the pipe as bytes");
    Result result{};
    run_in_fresh_process([&body](void* out) { *static_cast<Result*>(out) = body(); }, &result, sizeof result);
    return result;
}

} // namespace kestrin::bench
