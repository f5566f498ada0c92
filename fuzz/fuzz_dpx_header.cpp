// Fuzzes the DPX header reader on bytes in memory: see
// fuzz/media_header_properties.h for what it must hold to.

#include "fuzz/media_header_properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kestrin::fuzz::run_one(kestrin::fuzz::check_dpx_header_input, data, size);
}
