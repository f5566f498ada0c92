#pragma once

// Clip names and their versions: the one place where versions are read out
// of names. A versioned name is a base name followed by a token "v" + digits
// (_v014, .v3), perhaps followed by a frame suffix (.0000), a frame range
// (.[1001-1030], perhaps cut off) or an extension. None of these operations
// fails, and each works afresh on its one name: nothing one call learns is
// kept for the next (the table of digits behind is_digit, built once, is the
// only state they share). The pattern tables of tests/reference/version_patterns.h define the
// rules; the operations give exactly the tables' results by reading the end
// of the name directly, without running a search.

#include <QString>
#include <QStringView>

#include <compare>
#include <string>
#include <utility>

namespace kestrin {

/// @brief A whole version number without upper limit. Held as its decimal
/// digits (the values of the name's digits, of whatever script) without
/// leading zeros; zero is the empty digit string.
class VersionNumber {
public:
    VersionNumber() = default;

    /// @brief The number spelt by a run of Nd digits (leading zeros allowed).
    static VersionNumber from_digits(QStringView digits);

    /// @brief ASCII decimal digits without leading zeros; "0" for zero.
    std::string to_string() const;
    bool is_zero() const noexcept { return digits_.empty(); }

    /// Longer digit runs are greater; equal lengths compare digit by digit.
    std::strong_ordering operator<=>(const VersionNumber& other) const noexcept;
    bool operator==(const VersionNumber& other) const noexcept = default;

private:
    std::string digits_; // ASCII, no leading zeros
};

/// @brief Trim, drop every trailing dot, then one final ".0+" and one final
/// frame range ".[digits-hyphens]" (closing bracket optional), in that order.
QString normalize_clip_name(QStringView clip_name);

/// @brief The normalised name without its version suffix, in its own case.
QString get_base_name(QStringView clip_name);

/// @brief The version number (0 when the name has none).
VersionNumber extract_version_number(QStringView clip_name);

/// @brief "V" followed by the digits as written ("V014"), or empty.
QString extract_version_string(QStringView clip_name);

/// @brief get_base_name and extract_version_string of the same name.
std::pair<QString, QString> get_clip_base_and_version(QStringView clip_name);

/// @brief What get_base_name and extract_version_string give for one name,
/// worked out in one pass, as views into the name passed in (no copies).
struct ClipNameSplit {
    QStringView base_name;      ///< get_base_name
    QStringView version_digits; ///< the digits of the version text as written; empty when it has none

    /// @brief extract_version_string: "V" followed by the digits, or empty.
    QString version_text() const;
    /// @brief Whether two names carry the same version text (V014 is not V14).
    bool same_version_text(const ClipNameSplit& other) const noexcept { return version_digits == other.version_digits; }
};

/// @brief get_clip_base_and_version without copying: views into @p clip_name,
/// which must outlive them.
ClipNameSplit split_clip_name(QStringView clip_name);

/// @brief normalize_clip_name as a view into @p clip_name.
QStringView normalized_clip_name_view(QStringView clip_name);

/// @brief -1, 0 or 1 comparing the first digit run of each version text
/// (0 when a text has none): V014 and V14 are equal, "" counts as 0.
int compare_versions(QStringView version1, QStringView version2);

} // namespace kestrin
