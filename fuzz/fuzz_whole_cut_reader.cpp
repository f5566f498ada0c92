// Fuzzes the whole-cut reading and, through it, the in-place writer: any
// text reads without failing, every event stands where its place says, and
// the written EDL is the input with only the updated reels and names changed.

#include "fuzz/whole_cut_properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kestrin::fuzz::run_one(kestrin::fuzz::check_whole_cut_input, data, size);
}
