/*
 * Builds tab-separated bin tables row by row in a QString from seeded NameRandom draws and the
 * shared name helpers, then converts the whole text to UTF-8 once. generate_ale calls generate_bin
 * with the same arguments and rewraps its bytes, so both formats hold identical rows for one seed.
 */
#include "support/bin_generator.h"

#include "support/name_mix.h"

#include <QString>

#include <array>

namespace kestrin::bench {

namespace {

/// "HH:MM:SS:FF" at 24 frames a second.
QString _timecode(std::uint64_t frames)
{
    // Each field is reduced modulo 100 and zero-padded to two digits: 90000 frames gives
    // 01:02:30:00, since 90000 / 86400 is 1 hour, 90000 / 1440 % 60 is 2 minutes, 3750 % 60 is 30
    // seconds and 90000 % 24 is 0 frames.
    const auto two = [](std::uint64_t value) { return QString::number(value % 100).rightJustified(2, u'0'); };
    return two(frames / (24 * 3600)) + u':' + two(frames / (24 * 60) % 60) + u':' + two(frames / 24 % 60)
        + u':' + two(frames % 24);
}

constexpr std::array<const char*, 5> TRACKS = {"V1", "V1 A1-2", "V1 A1-4", "A1-2", "V1-2 A1-8"};
constexpr std::array<const char*, 4> VIDEO = {"DNxHR HQX", "DNxHD 115", "ProRes 4444", "H.264"};
constexpr std::array<const char*, 5> COMMENTS = {"", "", "temp comp", "client note: warmer", "CHECK SYNC"};

} // namespace

QByteArray generate_bin(std::size_t rows, std::uint32_t seed)
{
    NameRandom random(seed);
    QString text = QStringLiteral("Name\tDuration\tStart\tEnd\tTracks\tTape\tVideo\tCreation Date\tComments\n");
    text.reserve(qsizetype(rows) * 120 + text.size());

    // Shots come in runs of versions, as a VFX vendor's deliveries pile up.
    std::size_t shot = 0;
    unsigned version = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        QString name;
        QString tape;
        if (random.below(3) < 2) {
            // A new shot is drawn on the first VFX row or by chance; otherwise version counts up,
            // so successive VFX rows become successive versions of one shot.
            if (version == 0 || random.chance(30)) {
                shot = random.below(std::uint32_t(rows / 3 + 1));
                version = random.below(5) + 1;
            }
            name = versioned_shot_name(shot, version++, random);
            if (random.chance(15))
                tape = QStringLiteral("VFX_") + QString::number(shot);
        } else {
            name = camera_clip_name(random);
            tape = name.left(4);
        }
        // One draw per statement: the order of operands is unspecified.
        std::uint64_t start = 24ull * 3600 * random.below(23);
        // 86400 frames is one hour at 24 fps, so start is a whole number of hours plus an offset,
        // and length is never less than 24 frames, one second.
        start += random.below(24 * 3600);
        const std::uint64_t length = 24 + random.below(24 * 120);
        text += name;
        text += u'\t';
        text += _timecode(length);
        text += u'\t';
        text += _timecode(start);
        text += u'\t';
        text += _timecode(start + length);
        text += u'\t';
        text += QLatin1StringView(TRACKS[random.below(TRACKS.size())]);
        text += u'\t';
        text += tape;
        text += u'\t';
        text += QLatin1StringView(VIDEO[random.below(VIDEO.size())]);
        text += u'\t';
        text += QStringLiteral("2023-%1-%2 %3:%4")
                    .arg(uint(random.below(12) + 1), 2, 10, QChar(u'0'))
                    .arg(uint(random.below(28) + 1), 2, 10, QChar(u'0'))
                    .arg(uint(random.below(24)), 2, 10, QChar(u'0'))
                    .arg(uint(random.below(60)), 2, 10, QChar(u'0'));
        text += u'\t';
        text += QLatin1StringView(COMMENTS[random.below(COMMENTS.size())]);
        text += u'\n';
    }
    return text.toUtf8();
}

QByteArray generate_ale(std::size_t rows, std::uint32_t seed)
{
    const QByteArray table = generate_bin(rows, seed);
    const qsizetype header_end = table.indexOf('\n');
    QByteArray ale = "Heading\nFIELD_DELIM\tTABS\nVIDEO_FORMAT\t1080\nAUDIO_FORMAT\t48khz\nFPS\t24\n\nColumn\nColor\t";
    ale.reserve(table.size() + qsizetype(rows) + 128);
    // The header row follows "Color\t", so the Color column is named first in the Column section.
    ale += table.first(header_end);
    ale += "\n\nData\n";
    // The Color column stands first and is mostly empty.
    qsizetype begin = header_end + 1;
    // Every row generate_bin writes ends in LF, so indexOf below never returns -1; with zero rows
    // the table is only the header line and this loop does not run.
    while (begin < table.size()) {
        const qsizetype end = table.indexOf('\n', begin);
        ale += '\t';
        ale += table.sliced(begin, end - begin + 1);
        begin = end + 1;
    }
    return ale;
}

} // namespace kestrin::bench
