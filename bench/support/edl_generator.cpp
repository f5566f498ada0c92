/*
 * Writes each event as a line of event number, reel padded to eight, track field, cut code and
 * four timecodes, then its comment lines; the record timecode runs on from one hour, each event
 * starting where the last ended. Every choice comes from one NameRandom seeded by the caller, so
 * the bytes depend only on the arguments. ScratchFile puts such bytes into a file for benchmarks
 * that read from disk.
 */
#include "support/edl_generator.h"

#include "support/name_mix.h"

#include <QFile>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace kestrin::bench {

namespace {

constexpr int FPS = 24;

/// HH:MM:SS:FF of a frame count at 24 frames per second.
void _append_timecode(QByteArray& out, std::uint64_t frames)
{
    // Hours are taken modulo 100 and the other fields stay below 60 or 24, so the text is eleven
    // characters plus the terminator; 86400 frames prints 01:00:00:00.
    char text[16];
    const auto seconds = frames / FPS;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", unsigned(seconds / 3600 % 100), unsigned(seconds / 60 % 60),
        unsigned(seconds % 60), unsigned(frames % FPS));
    out += text;
}

void _append_event_number(QByteArray& out, std::size_t number, int width)
{
    char text[16];
    // The number wraps at a million so six digits suffice; event 7 at width 3 prints 007.
    std::snprintf(text, sizeof text, "%0*zu", width, number % 1000000);
    out += text;
}

/// Reels are written padded to eight characters, as CMX lists do.
void _append_padded(QByteArray& out, const QByteArray& text, int width)
{
    out += text;
    // Text longer than the width is written whole, not cut.
    for (qsizetype i = text.size(); i < width; ++i)
        out += ' ';
}

constexpr std::array<const char*, 6> ACCENTED
    = {"SCH\xC3\x96NBRUNN", "Caf\xC3\xA9_terrasse", "stra\xC3\x9F" "e_night", "\xE6\x9D\xB1\xE4\xBA\xAC_street",
        "M\xC3\xBCller_int", "\xC3\x89T\xC3\x89_plate"};

} // namespace

QByteArray generate_edl(std::size_t events, std::uint32_t seed)
{
    NameRandom random(seed);
    QByteArray out;
    out.reserve(qsizetype(events) * 150 + 64);
    out += "TITLE: GENERATED_CUT_R1_v";
    out += QByteArray::number(seed % 100);
    out += "\nFCM: NON-DROP FRAME\n\n";

    const int width = events > 999 ? 6 : 3;
    std::uint64_t record = 3600ull * FPS; // 01:00:00:00
    std::size_t shots = 0;
    for (std::size_t number = 1; number <= events; ++number) {
        // The thresholds below split kind's values 0 to 99 into 50 VFX shots, 25 camera clips, 8
        // events without a name comment, 5 AX events, 7 audio events, 4 dissolves and 1 accented
        // name.
        const std::uint32_t kind = random.below(100);
        const std::uint64_t length = 12 + random.below(200);
        const std::uint64_t source = random.below(20 * 3600) * FPS + random.below(FPS);

        QByteArray name;
        QByteArray reel;
        bool name_comment = true;
        bool source_file = false;
        const char* tracks = "V";
        if (kind < 50) { // a VFX shot version
            // The shot counter is shared with the dissolve branch and wraps at 2000, so long lists
            // reuse shot numbers.
            const std::size_t shot = shots++ % 2000;
            name = with_editor_tail(versioned_shot_name(shot, 1 + random.below(40), random), random).toUtf8();
            reel = name.left(8);
            source_file = random.chance(40);
        } else if (kind < 75) { // a camera clip
            name = camera_clip_name(random).toUtf8();
            if (random.chance(20))
                name += ".MOV";
            reel = name.left(8);
            source_file = random.chance(60);
        } else if (kind < 83) { // no name comment: the reel stands for it
            reel = camera_clip_name(random).toUtf8().left(8);
            name_comment = false;
        } else if (kind < 88) { // an "AX" event, passed over by the reader
            name = with_editor_tail(versioned_shot_name(random.below(500), 1 + random.below(9), random), random)
                       .toUtf8();
            reel = "AX";
        } else if (kind < 95) { // audio
            name = camera_clip_name(random).toUtf8() + ".WAV";
            reel = name.left(8);
            tracks = random.chance(50) ? "A" : "AA";
        } else if (kind < 99) { // a dissolve: a cut line, then a line with a duration
            name = versioned_shot_name(shots++ % 2000, 1 + random.below(40), random).toUtf8();
            reel = name.left(8);
        } else {
            name = QByteArray(ACCENTED[random.below(ACCENTED.size())]) + "_v" + QByteArray::number(random.below(20) + 1);
            reel = "B" + QByteArray::number(100 + random.below(800)) + "C001";
        }

        _append_event_number(out, number, width);
        out += "  ";
        _append_padded(out, reel, 8);
        out += ' ';
        _append_padded(out, tracks, 6);
        // A dissolve's first line is a cut of zero length at the source and record in points; the
        // D line carries the 24-frame duration and the out points, while record still advances by
        // length only once, at the end of the loop.
        const bool dissolve = kind >= 95 && kind < 99;
        out += "C        ";
        _append_timecode(out, source);
        out += ' ';
        _append_timecode(out, source + (dissolve ? 0 : length));
        out += ' ';
        _append_timecode(out, record);
        out += ' ';
        _append_timecode(out, record + (dissolve ? 0 : length));
        out += '\n';
        if (dissolve) {
            _append_event_number(out, number, width);
            out += "  ";
            _append_padded(out, reel, 8);
            out += " V     D    024 ";
            _append_timecode(out, source);
            out += ' ';
            _append_timecode(out, source + length);
            out += ' ';
            _append_timecode(out, record);
            out += ' ';
            _append_timecode(out, record + length);
            out += '\n';
        }
        if (name_comment) {
            // Two spellings of the prefix are mixed, with and without a space after the asterisk.
            out += random.chance(80) ? "* FROM CLIP NAME:  " : "*FROM CLIP NAME: ";
            out += name;
            out += '\n';
        }
        if (dissolve) {
            out += "* TO CLIP NAME:  ";
            out += name;
            out += '\n';
        }
        if (source_file) {
            out += "* SOURCE FILE: ";
            // The name is cut at its first dot: SH010_COMP_v014.0000 gives SH010_COMP_v014, and a
            // name without a dot is written whole.
            out += name.left(name.indexOf('.') < 0 ? name.size() : name.indexOf('.'));
            out += '\n';
        }
        record += length;
    }
    return out;
}

ScratchFile::ScratchFile(const QString& name, const QByteArray& bytes)
{
    // dir_ is created as a member before this body runs; an invalid folder throws before any file
    // is made, and size_ is set only once every byte is written.
    if (!dir_.isValid())
        throw std::runtime_error("cannot make a temporary folder: " + dir_.errorString().toStdString());
    path_ = dir_.filePath(name);
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path_.toStdString() + ": " + file.errorString().toStdString());
    size_ = bytes.size();
}

} // namespace kestrin::bench
