#pragma once

// Whether this test program runs under a sanitizer: a sanitizer reserves far
// more address space than a test that limits memory can allow.

namespace kestrin::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
/// @brief True in an AddressSanitizer, ThreadSanitizer or MemorySanitizer build.
inline constexpr bool UNDER_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool UNDER_SANITIZER = true;
#else
inline constexpr bool UNDER_SANITIZER = false;
#endif
#else
inline constexpr bool UNDER_SANITIZER = false;
#endif

} // namespace kestrin::test
