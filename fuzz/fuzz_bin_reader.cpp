// Fuzzes the bin table reader: any text either fails with one of its two
// messages or gives an index in which every clip sits under the key its
// name gives.

#include "fuzz/bin_reader_properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kestrin::fuzz::run_one(kestrin::fuzz::check_bin_input, data, size);
}
