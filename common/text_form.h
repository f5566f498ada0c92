#pragma once

// How a text file was written, in what the readers undo when they decode it:
// its encoding, a leading byte-order mark, and line ends of CR LF or a lone
// CR (the decoded text has LF alone). A writer that gives a file back to the
// system it came from redoes them, so that the file reads there as it did.

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace kestrin {

/// @brief How one line of a file ended.
enum class LineEnd : std::uint8_t { lf, crlf, cr };

/// @brief The encoding, byte-order mark and line ends of a text file.
struct TextForm {
    /// One stretch of lines that end alike, from @c first_line on up to the
    /// next stretch. Lines count from 0: line k is the one that the k-th LF
    /// of the decoded text ends.
    struct Run {
        std::size_t first_line = 0;
        LineEnd end = LineEnd::lf;

        bool operator==(const Run&) const = default;
    };

    /// The encoding the text was decoded from, as iconv names it: "UTF-8",
    /// "UTF-16LE", "UTF-16BE", "WINDOWS-1252" …
    QString encoding = QStringLiteral("UTF-8");
    /// The file began with a byte-order mark.
    bool byte_order_mark = false;
    /// The line ends, a run per change; the lines before the first run (all
    /// of them when there is none) end in LF.
    std::vector<Run> line_ends{};

    /// @brief How line @p line ended; a line past the last line end (the
    /// last line of a file without a final line end) gives the last kind.
    LineEnd line_end(std::size_t line) const noexcept
    {
        const auto after = std::upper_bound(line_ends.begin(), line_ends.end(), line,
                                            [](std::size_t value, const Run& run) { return value < run.first_line; });
        return after == line_ends.begin() ? LineEnd::lf : std::prev(after)->end;
    }

    /// @brief Records that line @p line ended in @p end; lines are recorded
    /// in their order.
    void add_line_end(std::size_t line, LineEnd end)
    {
        const LineEnd current = line_ends.empty() ? LineEnd::lf : line_ends.back().end;
        if (end != current)
            line_ends.push_back(Run{line, end});
    }

    bool operator==(const TextForm&) const = default;
};

} // namespace kestrin
