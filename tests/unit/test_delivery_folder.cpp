// A delivery folder read as a bin: which files are clips and under which
// names, their order, what is passed over and why, a scan told to stop, and
// a conform from a folder against the same conform from a bin listing.

#include "conform/conform.h"
#include "files/delivery_folder.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestrin;
using namespace Qt::StringLiterals;
using kestrin::test::write_bytes;

namespace {

class DeliveryFolder : public kestrin::test::TemporaryFolderTest {
protected:
    QString root() const { return path(u"delivery"_s); }
    void file(const QString& relative) { write_bytes(root() + u'/' + relative, "x"); }
    void frames(const QString& pattern, std::initializer_list<int> numbers)
    {
        for (const int n : numbers)
            file(pattern.arg(n, 4, 10, QLatin1Char('0')));
    }
    void link(const QByteArray& target, const QString& relative)
    {
        ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(root() + u'/' + relative).constData()), 0);
    }

    static QStringList names(const BinIndex& bin)
    {
        QStringList list;
        for (const BinIndex::Entry& entry : bin.entries())
            for (const BinClip& clip : entry.clips) {
                EXPECT_TRUE(clip.tape.isEmpty()) << clip.name.toStdString();
                list << clip.name;
            }
        return list;
    }
};

} // namespace

TEST_F(DeliveryFolder, MoviesSequencesAndVersionFoldersAreClipsInPathOrder)
{
    file(u"SH010_comp_v014.mov"_s);
    file(u"SH010_comp_v013.MOV"_s);                                 // any case of the extension
    frames(u"SH020_comp_v002/SH020_comp_v002.%1.exr"_s, {1001, 1002, 1004, 1005}); // a gap
    frames(u"plates/SH030_plate_v001.%1.dpx"_s, {1, 2, 3});           // two sequences in one folder
    frames(u"plates/SH030_roto_v003_%1.exr"_s, {1001, 1002});
    frames(u"SH040_comp_v005/render.%1.exr"_s, {1001, 1002, 1003});  // named by its version folder
    file(u"SH050_comp_v007/SH050_comp_v007.mov"_s);                   // a version folder with its movie
    file(u"SH2_grade_v001.mov"_s);                                    // numbers in natural order
    file(u"SH10_grade_v001.mov"_s);
    file(u"stills/SH060_frame_v002.0100.tif"_s);                      // one still: a clip of its own

    const DeliveryBin read = read_delivery_folder(root());
    // Path order, names compared naturally: plates/ first, SH2 before
    // SH010 = SH10 (by their value, then the rest), SH020 after them.
    EXPECT_EQ(names(read.bin), (QStringList{"SH030_plate_v001", "SH030_roto_v003", "SH2_grade_v001",
                                            "SH010_comp_v013", "SH010_comp_v014", "SH10_grade_v001",
                                            "SH020_comp_v002", "SH040_comp_v005", "SH050_comp_v007",
                                            "SH060_frame_v002.0100"}));
    EXPECT_EQ(read.counts.clips, 10u);
    EXPECT_EQ(read.counts.files, 18u);
    EXPECT_EQ(read.counts.folders, 6u);
    // The same tree, read again: the same index.
    EXPECT_EQ(names(read_delivery_folder(root()).bin), names(read.bin));
}

TEST_F(DeliveryFolder, WhatIsPassedOverIsCountedByCause)
{
    file(u"SH010_comp_v014.mov"_s);
    file(u"notes.txt"_s);
    file(u"render.py"_s);
    file(u".DS_Store"_s);
    file(u"._SH010_comp_v014.mov"_s);
    file(u".cache/SH099_comp_v001.mov"_s); // inside a hidden folder: never looked at
    file(u"A001C002_plate.mov"_s);         // media without a version
    link("SH010_comp_v014.mov", u"SH015_comp_v002.mov"_s); // a link to a file is that file
    link(".", u"loop"_s);                                    // a link to a folder is not followed
    link("nowhere.mov", u"SH016_comp_v001.mov"_s);           // and one that leads nowhere
    const bool as_root = ::geteuid() == 0;
    file(u"locked/SH017_comp_v001.mov"_s);
    ASSERT_EQ(::chmod(QFile::encodeName(root() + u"/locked"_s).constData(), 0), 0);

    const DeliveryBin read = read_delivery_folder(root());
    ::chmod(QFile::encodeName(root() + u"/locked"_s).constData(), 0755);
    QStringList expected{"SH010_comp_v014", "SH015_comp_v002"};
    if (as_root)
        expected.prepend("SH017_comp_v001"); // root reads any folder; locked/ comes first
    EXPECT_EQ(names(read.bin), expected);
    EXPECT_EQ(read.counts.not_media, 2u);
    EXPECT_EQ(read.counts.hidden, 3u);
    EXPECT_EQ(read.counts.without_version, 1u);
    EXPECT_EQ(read.counts.folder_links, 1u);
    EXPECT_EQ(read.counts.dangling_links, 1u);
    EXPECT_EQ(read.counts.unreadable_folders, as_root ? 0u : 1u);
    const QString summary = folder_scan_summary(read.counts);
    if (!as_root) {
        EXPECT_EQ(summary, u"7 files: 2 clips \u00b7 1 folder could not be read (Permission denied) \u00b7 1 link leads "
                           u"nowhere \u00b7 1 link to a folder not followed \u00b7 6 passed over: 2 not media, 3 "
                           u"hidden, 1 without a version"_s);
    }
}

TEST_F(DeliveryFolder, LargeCountsAreGroupedAndAFolderThatIsNotThereSaysSo)
{
    FolderScanCounts counts;
    counts.files = 12480;
    counts.clips = 212;
    counts.unreadable_folders = 3;
    counts.unreadable_reason = u"Permission denied"_s;
    EXPECT_EQ(folder_scan_summary(counts), u"12,480 files: 212 clips \u00b7 3 folders could not be read (Permission denied)"_s);

    try {
        read_delivery_folder(path(u"gone"_s));
        ADD_FAILURE() << "no failure";
    } catch (const KestrinError& error) {
        EXPECT_EQ(error.message(),
                  u"Cannot read the folder \"%1\": No such file or directory"_s.arg(QDir::toNativeSeparators(path(u"gone"_s))));
    }
}

TEST_F(DeliveryFolder, AScanToldToStopStops)
{
    for (int shot = 0; shot < 600; ++shot)
        file(u"SH%1_comp_v001.mov"_s.arg(shot));
    FolderScanControl control;
    std::size_t reports = 0;
    control.progress = [&](std::size_t files, std::size_t) {
        ++reports;
        if (files >= 256)
            control.cancel = true;
    };
    EXPECT_THROW(read_delivery_folder(root(), &control), FolderScanCancelled);
    EXPECT_GE(reports, 1u);

    // Left alone, the same scan counts every file, and says so at its end.
    FolderScanControl counting;
    std::size_t last = 0;
    counting.progress = [&](std::size_t files, std::size_t) { last = files; };
    EXPECT_EQ(read_delivery_folder(root(), &counting).counts.clips, 600u);
    EXPECT_EQ(last, 600u);
}

TEST_F(DeliveryFolder, AConformFromTheFolderWritesWhatTheSameBinListingWrites)
{
    frames(u"SH010_comp_v014/SH010_comp_v014.%1.exr"_s, {1001, 1002});
    file(u"SH010_comp_v013.mov"_s);
    file(u"SH020_comp_v003.mov"_s);
    file(u"SH030_comp_v001.mov"_s);
    write_bytes(path(u"cut.edl"_s), "TITLE: DELIVERY\n"
                                     "001  R1 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                                     "* FROM CLIP NAME: SH010_comp_v012\n"
                                     "002  R2 V     C        00:00:10:00 00:00:15:00 01:00:05:00 01:00:10:00\n"
                                     "* FROM CLIP NAME: SH020_comp_v004\n"
                                     "003  R3 V     C        00:00:10:00 00:00:15:00 01:00:10:00 01:00:15:00\n"
                                     "* FROM CLIP NAME: SH030_comp_v001\n");
    // The folder's clips, in its order, as an editing system lists them.
    write_bytes(path(u"bin.txt"_s), "Name\tTape\nSH010_comp_v013\t\nSH010_comp_v014\t\nSH020_comp_v003\t\nSH030_comp_v001\t\n");

    for (const ExportOptions options : {ExportOptions{false, false}, ExportOptions{true, true}}) {
        ConformRequest from_folder;
        from_folder.edl_file = path(u"cut.edl"_s);
        from_folder.bin_file = root();
        from_folder.options = options;
        ConformRequest from_listing = from_folder;
        from_listing.bin_file = path(u"bin.txt"_s);
        const RenderedConform folder = render_conform(from_folder);
        EXPECT_EQ(folder.bytes, render_conform(from_listing).bytes);
        EXPECT_TRUE(folder.bytes.contains("SH010_comp_v014 V     C"));
    }
    ConformRequest request;
    request.edl_file = path(u"cut.edl"_s);
    request.bin_file = root();
    EXPECT_TRUE(prepare_conform(request).scan.has_value());
}

TEST_F(DeliveryFolder, AnInputIsToldApartByItsNameOrItsFirstLines)
{
    const char* event = "TITLE: CUT\n001  R1 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n";
    const char* listing = "Name\tTape\nSH010_comp_v013\t\n";
    struct Case {
        const char* name;
        const char* bytes;
        InputKind expected;
    };
    const Case cases[] = {
        {"cut.edl", "", InputKind::edl},               // by its name, whatever it holds
        {"bin.ALE", "", InputKind::bin_listing},
        {"cut.txt", event, InputKind::edl},            // an EDL saved as text
        {"bin.txt", listing, InputKind::bin_listing},
        {"empty.tab", "", InputKind::bin_listing},     // the reader then says what is wrong
        {"cut", event, InputKind::edl},
        {"Bin 1", listing, InputKind::bin_listing},
        {"exported", "Heading\nFIELD_DELIM\tTABS\n", InputKind::bin_listing},
        {"poster.png", "\x89PNG\r\n", InputKind::unknown},
        {"notes", "Name of the shot: SH010\n", InputKind::unknown},
    };
    for (const Case& c : cases) {
        write_bytes(path(QString::fromLatin1(c.name)), c.bytes);
        EXPECT_EQ(guess_input_kind(path(QString::fromLatin1(c.name))), c.expected) << c.name;
    }
    file(u"SH010_comp_v014.mov"_s);
    EXPECT_EQ(guess_input_kind(root()), InputKind::delivery_folder);
    EXPECT_EQ(guess_input_kind(path(u"gone.edl"_s)), InputKind::unknown);
    const QString fifo = path(u"pipe"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(guess_input_kind(fifo), InputKind::unknown) << "never opened: it would block";
}
