#pragma once

// What the clip-name fuzz target checks of the name operations: they never throw, split every name
// consistently (a version text exactly when the base name is shorter than
// the normalised name), and compare versions antisymmetrically. An input is
// up to two names on two lines.

#include "fuzz/fuzz_support.h"

#include "common/text_rules.h"
#include "versioning/clip_names.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace kestrin::fuzz {

namespace clip_name_properties {

/// The version text: empty, or V followed by decimal digits.
inline bool _well_formed_version(const QString& version)
{
    if (version.isEmpty())
        return true;
    if (version.size() < 2 || version.front() != u'V')
        return false;
    const QStringView digits = QStringView(version).sliced(1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        char32_t c = digits[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < digits.size() && digits[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(digits[i], digits[i + 1]);
            ++i;
        }
        if (digit_value(c) < 0)
            return false;
    }
    return true;
}

inline QString _check_name(QStringView name)
{
    const QString normalized = normalize_clip_name(name);
    const QString base = get_base_name(name);
    const QString version = extract_version_string(name);
    const VersionNumber number = extract_version_number(name);
    const auto [pair_base, pair_version] = get_clip_base_and_version(name);

    const QString shown = name.toString();
    KESTRIN_FUZZ_CHECK(pair_base == base && pair_version == version, shown);
    KESTRIN_FUZZ_CHECK(_well_formed_version(version), version);
    KESTRIN_FUZZ_CHECK(normalized.startsWith(base), shown);
    if (version.isEmpty()) {
        KESTRIN_FUZZ_CHECK(base == normalized, shown);
        KESTRIN_FUZZ_CHECK(number.is_zero(), shown);
    } else {
        KESTRIN_FUZZ_CHECK(base.size() < normalized.size(), shown);
    }
    KESTRIN_FUZZ_CHECK(normalized.size() <= trimmed_view(name).size(), shown);
    KESTRIN_FUZZ_CHECK(compare_versions(version, version) == 0, version);
    return version;
}

inline void _check_pair(QStringView first, QStringView second)
{
    const int forward = compare_versions(first, second);
    const int backward = compare_versions(second, first);
    KESTRIN_FUZZ_CHECK(forward >= -1 && forward <= 1, QString::number(forward));
    KESTRIN_FUZZ_CHECK(forward == -backward, first.toString() + QStringLiteral(" / ") + second.toString());
}

inline void _run(QStringView text)
{
    const qsizetype cut = text.indexOf(u'\n');
    const QStringView first = cut < 0 ? text : text.first(cut);
    const QStringView second = cut < 0 ? QStringView() : text.sliced(cut + 1);

    const QString first_version = _check_name(first);
    const QString second_version = _check_name(second);
    const std::array<QStringView, 4> texts{first, second, first_version, second_version};
    for (const QStringView a : texts)
        for (const QStringView b : texts)
            _check_pair(a, b);
}

} // namespace clip_name_properties

/// @brief The properties this target checks, for one input.
inline void check_clip_names_input(const std::uint8_t* data, std::size_t size)
{
    using namespace clip_name_properties;

    try {
        // Names as any reader gives them (valid text), and as raw UTF-16.
        _run(QString::fromUtf8(bytes_of(data, size)));
        _run(raw_utf16(data, size));
    } catch (const PropertyViolation&) {
        throw;
    } catch (const std::exception& error) {
        fail("a clip-name operation threw", QString::fromLocal8Bit(error.what()));
    } catch (...) {
        fail("a clip-name operation threw");
    }
}

} // namespace kestrin::fuzz
