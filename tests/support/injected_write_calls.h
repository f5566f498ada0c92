#pragma once

// Makes one step of an atomic write fail, the way a full disk, a quota or a
// lost network share makes it fail, for as long as an InjectedWriteCalls
// lives.

#include "common/atomic_file.h"

#include <cerrno>

namespace kestrin::test {

class InjectedWriteCalls {
public:
    /// @brief Puts @p calls in place of the system's until destroyed.
    explicit InjectedWriteCalls(const AtomicWriteCalls& calls) { atomic_write_calls() = calls; }
    ~InjectedWriteCalls() { atomic_write_calls() = system_write_calls(); }
    InjectedWriteCalls(const InjectedWriteCalls&) = delete;
    InjectedWriteCalls& operator=(const InjectedWriteCalls&) = delete;
};

/// @brief The system's calls with fdatasync() failing with ENOSPC, as a full
/// disk reports a write it could not keep.
inline AtomicWriteCalls calls_with_full_disk_on_sync()
{
    AtomicWriteCalls calls = system_write_calls();
    calls.fdatasync = [](int) {
        errno = ENOSPC;
        return -1;
    };
    return calls;
}

} // namespace kestrin::test
