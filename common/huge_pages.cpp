#include "common/huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kestrin {

namespace {

constexpr std::size_t HUGE_PAGE = LargeTableAllocator<char>::LARGE_PAGE;

} // namespace

void advise_huge_pages(const void* begin, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t last = (start + bytes) & ~(HUGE_PAGE - 1);
    if (begin == nullptr || last <= first)
        return;
    // Advice only: a kernel without large pages refuses it, and that is fine.
    static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
#else
    static_cast<void>(begin);
    static_cast<void>(bytes);
#endif
}

void* allocate_large_table(std::size_t bytes)
{
    if (bytes < HUGE_PAGE)
        return nullptr;
    // Aligned, the memory holds bytes / 2 MiB whole large pages; unaligned,
    // one fewer, which for a table of one or two pages is most of it.
    void* table = ::operator new(bytes, std::align_val_t(HUGE_PAGE));
    advise_huge_pages(table, bytes);
    return table;
}

void free_large_table(void* table) noexcept
{
    ::operator delete(table, std::align_val_t(HUGE_PAGE));
}

} // namespace kestrin
