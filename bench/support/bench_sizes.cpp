#include "support/bench_sizes.h"

#include <algorithm>
#include <cstdlib>

namespace kestrin::bench {

bool smoke_run()
{
    // Read on every call: benchmarks register their sizes during static
    // initialisation, which may come before any static of this file.
    const char* value = std::getenv("KESTRIN_BENCH_SMOKE");
    return value != nullptr && *value != '\0';
}

std::int64_t size(std::int64_t n) { return smoke_run() ? std::max<std::int64_t>(10, n / 1000) : n; }

double min_time(double seconds) { return smoke_run() ? 0.001 : seconds; }

} // namespace kestrin::bench
