#pragma once

// The sizes and minimum times the benchmarks register, and their stand-ins
// for a smoke run. With KESTRIN_BENCH_SMOKE set in the environment (as
// `scripts/run-benchmarks --smoke` sets it) every benchmark runs on inputs a
// thousand times smaller and without a minimum time of its own, so that CI
// can run each once, under the sanitizers, in seconds: none rots unseen.

#include <cstdint>

namespace kestrin::bench {

/// @brief Whether KESTRIN_BENCH_SMOKE is set.
bool smoke_run();

/// @brief @p n, or in a smoke run a thousandth of it (at least 10).
std::int64_t size(std::int64_t n);

/// @brief @p seconds, or in a smoke run a thousandth of a second.
double min_time(double seconds);

} // namespace kestrin::bench
