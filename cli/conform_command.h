#pragma once

// kestrin-conform: the application's "Match & Export" without a window, for
// scripts and batch work. It reads the same files with the same readers,
// matches and decides by the same rules, and reports failures with the same
// texts, one line each on standard error.

#include <QString>
#include <QStringList>

#include <iosfwd>

namespace kestrin {

/// @brief Exit codes of kestrin-conform.
inline constexpr int CONFORM_EXIT_OK = 0;
inline constexpr int CONFORM_EXIT_FAILED = 1; ///< a read, a check or the write failed
inline constexpr int CONFORM_EXIT_USAGE = 2;  ///< wrong or missing arguments

/// @brief Runs kestrin-conform.
/// @param arguments the command-line arguments without the program name.
/// @param out standard output: the written path, the EDL bytes (--stdout) or
///        the analysis rows.
/// @param err standard error: the count of the EDL's passed-over event
///        lines when there are any, a notice of kept reels or names, one
///        line per failure, or the usage.
/// @return CONFORM_EXIT_OK, CONFORM_EXIT_FAILED or CONFORM_EXIT_USAGE.
int run_conform(const QStringList& arguments, std::ostream& out, std::ostream& err);

} // namespace kestrin
