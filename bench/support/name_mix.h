#pragma once

// Deterministic clip names of the kinds an editor's EDLs and bins hold, for
// benchmarks: versioned VFX shots with frame suffixes and frame ranges,
// camera clips without a version, names with file extensions.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrin::bench {

/// @brief A small deterministic generator (the same sequence on every
/// platform, unlike the standard distributions).
class NameRandom {
public:
    explicit NameRandom(std::uint32_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) { }

    /// @brief A number in [0, bound), bound > 0.
    std::uint32_t below(std::uint32_t bound);
    /// @brief True with the chance percent / 100.
    bool chance(std::uint32_t percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

/// @brief @p count names: about half versioned VFX shots (_v014, .V3, with
/// .0000, .[1001-1030], a cut-off range or an extension behind the token),
/// a third camera clips such as A001C003_220101_R1AB (some with an
/// extension), the rest other unversioned or oddly versioned names.
/// The same seed gives the same names.
std::vector<QString> realistic_clip_names(std::size_t count, std::uint32_t seed);

/// @brief A versioned shot name: @p shot identifies the shot (its base name
/// is the same for every version), @p version the version number; the
/// digit width, separator and letter case follow @p random.
QString versioned_shot_name(std::size_t shot, unsigned version, NameRandom& random);

/// @brief @p name with, at random, what an editing system puts behind a
/// version token: nothing, ".0000", ".[1001-1030]", a cut-off range or an
/// extension.
QString with_editor_tail(QString name, NameRandom& random);

/// @brief A camera clip name without a version, such as A001C003_220101_R1AB.
QString camera_clip_name(NameRandom& random);

} // namespace kestrin::bench
