// Fuzzes the clip-name operations: they never throw, split every name
// consistently (a version text exactly when the base name is shorter than
// the normalised name), and compare versions antisymmetrically. An input is
// up to two names on two lines.

#include "fuzz/clip_names_properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kestrin::fuzz::run_one(kestrin::fuzz::check_clip_names_input, data, size);
}
