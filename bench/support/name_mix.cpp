#include "support/name_mix.h"

#include <array>

namespace kestrin::bench {

std::uint32_t NameRandom::below(std::uint32_t bound)
{
    // SplitMix64: tiny, fast and fully specified, so every platform and
    // standard library produces the same names.
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return std::uint32_t(z % bound);
}

namespace {

QString _padded(std::uint64_t value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

constexpr std::array<const char*, 6> DEPARTMENTS = {"comp", "COMP", "roto", "grade", "fx", "plate"};
constexpr std::array<const char*, 8> EXTENSIONS = {".mov", ".MOV", ".mxf", ".exr", ".dpx", ".mp4", ".MP4", ".wav"};

} // namespace

QString versioned_shot_name(std::size_t shot, unsigned version, NameRandom& random)
{
    // The base name depends on the shot alone, so every version of a shot
    // files under the same key.
    QString name;
    switch (shot % 3) {
    case 0:
        name = QStringLiteral("p26451_sc") + _padded(shot / 3 % 1000, 3) + u'_' + _padded(shot / 3000 * 10 + 10, 4);
        break;
    case 1:
        name = QStringLiteral("SH") + _padded(shot / 3 * 10, 4) + u'_' + QString::fromLatin1(DEPARTMENTS[shot / 3 % 6]);
        break;
    default:
        name = QStringLiteral("ABC_") + _padded(shot / 3, 4) + QStringLiteral("_bg_plate");
        break;
    }
    name += random.chance(85) ? u'_' : u'.';
    name += random.chance(80) ? u'v' : u'V';
    const int width = random.chance(75) ? 3 : int(random.below(3)) + 1; // v014 mostly, v3 at times
    name += _padded(version, width);
    return name;
}

QString with_editor_tail(QString name, NameRandom& random)
{
    const std::uint32_t kind = random.below(100);
    if (kind < 40)
        return name;
    if (kind < 65)
        return name + QStringLiteral(".0000");
    if (kind < 80) {
        const unsigned first = 1001 + 8 * random.below(50);
        return name + QStringLiteral(".[") + QString::number(first) + u'-' + QString::number(first + 29) + u']';
    }
    if (kind < 85) // an EDL comment cut off in the middle of its frame range
        return name + QStringLiteral(".[1001-10");
    return name + QString::fromLatin1(EXTENSIONS[random.below(EXTENSIONS.size())]);
}

QString camera_clip_name(NameRandom& random)
{
    // Camera letter, roll, clip, date, then a random suffix: A001C003_220101_R1AB.
    QString name;
    name += QChar(u'A' + random.below(4));
    name += _padded(random.below(200) + 1, 3);
    name += u'C';
    name += _padded(random.below(60) + 1, 3);
    name += u'_';
    name += QStringLiteral("22") + _padded(random.below(12) + 1, 2) + _padded(random.below(28) + 1, 2);
    name += u"_R";
    name += QChar(u'0' + random.below(10));
    name += QChar(u'A' + random.below(26));
    name += QChar(u'A' + random.below(26));
    return name;
}

std::vector<QString> realistic_clip_names(std::size_t count, std::uint32_t seed)
{
    NameRandom random(seed);
    std::vector<QString> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t kind = random.below(100);
        if (kind < 50) {
            const std::size_t shot = random.below(20000);
            names.push_back(with_editor_tail(versioned_shot_name(shot, random.below(30) + 1, random), random));
        } else if (kind < 75) {
            names.push_back(camera_clip_name(random));
        } else if (kind < 83) {
            names.push_back(camera_clip_name(random) + QString::fromLatin1(EXTENSIONS[random.below(EXTENSIONS.size())]));
        } else if (kind < 90) {
            // Sound rolls, stills and titles: no version, often an extension.
            static constexpr std::array<const char*, 6> OTHERS = {
                "Interview_Take", "GX01", "Title Card ", "Music Cue ", "IMG_", "SR"};
            QString name = QString::fromLatin1(OTHERS[random.below(OTHERS.size())]) + QString::number(random.below(9000) + 1);
            if (random.chance(50))
                name += QString::fromLatin1(EXTENSIONS[random.below(EXTENSIONS.size())]);
            names.push_back(name);
        } else if (kind < 95) {
            // Tokens without a separator, or a second version-like token.
            static constexpr std::array<const char*, 4> ODD = {"REV", "shotv", "x_v2.v", "temp-v"};
            names.push_back(QString::fromLatin1(ODD[random.below(ODD.size())]) + QString::number(random.below(40) + 1));
        } else {
            // Stray whitespace and trailing dots around a versioned name.
            QString name = versioned_shot_name(random.below(20000), random.below(30) + 1, random);
            names.push_back(random.chance(50) ? QStringLiteral("  ") + name + QStringLiteral("...") : name + QStringLiteral(" final"));
        }
    }
    return names;
}

} // namespace kestrin::bench
