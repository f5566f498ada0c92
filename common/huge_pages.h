#pragma once

#include <cstddef>

namespace kestrin {

/// @brief Asks the system to back the whole 2 MiB stretches inside
/// [@p begin, @p begin + @p bytes) with large pages, where it offers them.
/// A large list written once (the events of a long cut) then costs a few
/// page faults instead of one per 4 KiB, and on a virtual machine the first
/// touch of a fresh page costs far more than the work done on it. Only
/// advice: nothing changes in what the memory holds, nothing fails where the
/// system has no such pages, and memory never touched stays unused.
void advise_huge_pages(const void* begin, std::size_t bytes) noexcept;

} // namespace kestrin
