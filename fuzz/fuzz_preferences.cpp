// Fuzzes the preferences store with whatever bytes the file may hold: a load
// always answers both known keys first and leaves the file alone, and a save
// either merges into a file it could read or answers false and leaves the
// bytes as they were.

#include "fuzz/preferences_properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kestrin::fuzz::run_one(kestrin::fuzz::check_preferences_input, data, size);
}
