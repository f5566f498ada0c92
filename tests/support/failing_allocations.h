#pragma once

// Memory that runs out where a test says: while a LargeAllocationsFail
// lives, every allocation through operator new on this thread of at least
// the size it was given fails with std::bad_alloc, as a large request does
// when the system has no more to give. Smaller ones, and Qt's containers
// (which take their memory from malloc), still succeed, so the failure's
// message can be made as it is when the large block was all that failed.
//
// The header replaces the program's global operator new and delete: a test
// program includes it in one of its source files only.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace kestrin::test {

/// @brief The smallest allocation that fails on this thread; 0: none fails.
inline thread_local std::size_t failing_allocation_size = 0;

class LargeAllocationsFail {
public:
    explicit LargeAllocationsFail(std::size_t bytes) { failing_allocation_size = bytes; }
    ~LargeAllocationsFail() { failing_allocation_size = 0; }
    LargeAllocationsFail(const LargeAllocationsFail&) = delete;
    LargeAllocationsFail& operator=(const LargeAllocationsFail&) = delete;
};

namespace failing_allocations {

inline void* allocate(std::size_t size, std::size_t alignment)
{
    if (failing_allocation_size != 0 && size >= failing_allocation_size)
        throw std::bad_alloc();
    void* memory = nullptr;
    if (alignment <= alignof(std::max_align_t))
        memory = std::malloc(size == 0 ? 1 : size);
    else if (::posix_memalign(&memory, alignment, size == 0 ? 1 : size) != 0)
        memory = nullptr;
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

} // namespace failing_allocations

} // namespace kestrin::test

void* operator new(std::size_t size) { return kestrin::test::failing_allocations::allocate(size, 0); }
void* operator new[](std::size_t size) { return kestrin::test::failing_allocations::allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return kestrin::test::failing_allocations::allocate(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return kestrin::test::failing_allocations::allocate(size, std::size_t(alignment));
}
// The forms that answer nullptr rather than throw: replaced as well, so that
// every allocation and every release goes through the same pair.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new[](size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
