#pragma once

// A bin index as plain values, to compare whole indexes in one assertion and
// read them in a failure message.

#include "records/bin_index.h"

#include <QString>

#include <ostream>
#include <utility>
#include <vector>

namespace kestrin {

/// @brief Prints @p clip as (name, tape); found by argument lookup.
inline void PrintTo(const BinClip& clip, std::ostream* os)
{
    *os << "(" << clip.name.toStdString() << ", " << clip.tape.toStdString() << ")";
}

} // namespace kestrin

namespace kestrin::test {

using Entries = std::vector<std::pair<QString, std::vector<BinClip>>>;

/// @brief The whole index as plain values, keys and clips in walk order.
inline Entries entries_of(const BinIndex& index)
{
    Entries out;
    for (const auto& entry : index.entries())
        out.emplace_back(entry.key, entry.clips);
    return out;
}

} // namespace kestrin::test
