// Fuzzes the EDL reader and, through it, the writer: any text parses without
// failing into well-formed events, and a list whose fields can be written
// and read back unchanged comes back from render_updated_edl as it went in.

#include "fuzz/edl_reader_properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return kestrin::fuzz::run_one(kestrin::fuzz::check_edl_input, data, size);
}
