#pragma once

#include <cstddef>
#include <new>

namespace kestrin {

/// @brief Asks the system to back the whole 2 MiB stretches inside
/// [@p begin, @p begin + @p bytes) with large pages, where it offers them.
/// A large list written once (the events of a long cut) then costs a few
/// page faults instead of one per 4 KiB, and on a virtual machine the first
/// touch of a fresh page costs far more than the work done on it. Only
/// advice: nothing changes in what the memory holds, nothing fails where the
/// system has no such pages, and memory never touched stays unused.
void advise_huge_pages(const void* begin, std::size_t bytes) noexcept;

/// @brief @p bytes of memory for a large working table, or nullptr when
/// @p bytes is smaller than a large page. Starts on a large-page boundary
/// and is advised as advise_huge_pages() does, so that all of it but the
/// last part-page can be backed by large pages; a table that is spread over
/// its memory (a hash table, whose every page a run touches) then costs a
/// page fault per 2 MiB, not per 4 KiB. Free with free_large_table().
/// @throws std::bad_alloc when the memory cannot be had.
void* allocate_large_table(std::size_t bytes);
void free_large_table(void* table) noexcept;

/// @brief A standard allocator that takes a block of a large page or more
/// from allocate_large_table() and a smaller one from the heap, for the
/// vectors of working tables that one run fills and drops.
template <typename T>
struct LargeTableAllocator {
    using value_type = T;

    LargeTableAllocator() noexcept = default;
    template <typename U>
    LargeTableAllocator(const LargeTableAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (void* table = allocate_large_table(count * sizeof(T)))
            return static_cast<T*>(table);
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
    }

    void deallocate(T* p, std::size_t count) noexcept
    {
        if (count * sizeof(T) >= LARGE_PAGE)
            free_large_table(p);
        else
            ::operator delete(p, std::align_val_t(alignof(T)));
    }

    template <typename U>
    bool operator==(const LargeTableAllocator<U>&) const noexcept
    {
        return true;
    }

    static constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;
};

} // namespace kestrin
