// A delivery folder read as a bin: which files are clips and under which
// names (a version however it was delivered, names composed), their order,
// what is passed over and why, the folders that could not be read, a scan
// told to stop, and a conform from a folder against the same conform from a
// bin listing.

#include "conform/conform.h"
#include "files/delivery_folder.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {
// Google Test finds this printer by argument-dependent lookup, so it has to sit in the kestrin
// namespace; a failed comparison of unreadable folders then prints each one as "path (reason)"
// rather than as raw bytes.
void PrintTo(const UnreadableFolder& folder, std::ostream* out)
{
    *out << folder.path.toStdString() << " (" << folder.reason.toStdString() << ")";
}
} // namespace kestrin

using namespace kestrin;
using namespace Qt::StringLiterals;
using kestrin::test::write_bytes;

namespace {

// Every test builds its tree under the "delivery" folder given by root(), so files the test writes
// beside it, such as cut.edl or bin.txt, lie outside what a scan of root() sees.
class DeliveryFolder : public kestrin::test::TemporaryFolderTest {
protected:
    QString root() const { return path(u"delivery"_s); }
    // A clip is judged by its path alone, so one byte of content is enough for every file.
    void file(const QString& relative) { write_bytes(root() + u'/' + relative, "x"); }
    // Fills "%1" with each number as four digits padded with zeros: 1 becomes "0001" and 1001
    // stays "1001", so the frames of one sequence differ only in that field.
    void frames(const QString& pattern, std::initializer_list<int> numbers)
    {
        for (const int n : numbers)
            file(pattern.arg(n, 4, 10, QLatin1Char('0')));
    }
    void link(const QByteArray& target, const QString& relative)
    {
        // The target is passed to symlink() as it stands, so a relative target such as "." or
        // "nowhere.mov" resolves from the folder that holds the link.
        ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(root() + u'/' + relative).constData()), 0);
    }

    // Flattens the index into clip names in the order entries() gives, which is the order the
    // tests compare against; every clip read from a folder must carry an empty tape, and EXPECT
    // rather than ASSERT lets the list still come back when one does not.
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
    // Ten clips from 18 files: 5 movies, 12 frames in four sequences and 1 still. The five
    // subfolders plus the root make six folders.
    EXPECT_EQ(read.counts.clips, 10u);
    EXPECT_EQ(read.counts.files, 18u);
    EXPECT_EQ(read.counts.folders, 6u);
    // The same tree, read again: the same index.
    EXPECT_EQ(names(read_delivery_folder(root()).bin), names(read.bin));
}

TEST_F(DeliveryFolder, AVersionOfAShotIsOneClipWhereverItsMediaSitAndWhateverLiesBesideThem)
{
    // "#" stands for the frames 1001 to 1003.
    struct Case {
        const char* layout;
        std::vector<const char*> files;
        QStringList clips;
        // How many media files were passed over because their names hold no version; zero unless a
        // case says otherwise.
        std::size_t without_version = 0;
    };
    const Case cases[] = {
        {"a thumbnail beside the frames", {"SH010_comp_v014/render.#.exr", "SH010_comp_v014/thumb.jpg"},
         {"SH010_comp_v014"}},
        {"the movie of the same frames beside them", {"SH010_comp_v014/render.#.exr", "SH010_comp_v014/render.mov"},
         {"SH010_comp_v014"}},
        {"a preview movie named as the version",
         {"SH010_comp_v014/SH010_comp_v014.#.exr", "SH010_comp_v014/SH010_comp_v014.mov"}, {"SH010_comp_v014"}},
        {"sidecar files beside the frames",
         {"SH010_comp_v014/render.#.exr", "SH010_comp_v014/render.xml", "SH010_comp_v014/.DS_Store"},
         {"SH010_comp_v014"}},
        {"the frames one folder down", {"SH010_comp_v014/exr/render.#.exr"}, {"SH010_comp_v014"}},
        {"the frames in a folder of their size, named without the version",
         {"SH010_comp_v014/4096x2160/SH010_comp.#.exr", "SH010_comp_v014/1920x1080/SH010_comp.#.jpg"},
         {"SH010_comp_v014"}},
        {"the frames two folders down, their movie one down",
         {"VendorX/SH010_comp_v014/exr/linear/render.#.exr", "VendorX/SH010_comp_v014/mov/render.mov"},
         {"SH010_comp_v014"}},
        {"stereo eyes", {"SH010_comp_v014_left.#.exr", "SH010_comp_v014_right.#.exr"}, {"SH010_comp_v014"}},
        {"stereo eyes as letters, in their version folder",
         {"SH010_comp_v014/SH010_comp_v014_L.#.exr", "SH010_comp_v014/SH010_comp_v014.R.#.exr"}, {"SH010_comp_v014"}},
        {"stereo eyes in folders of their own",
         {"SH010_comp_v014/left/render.#.exr", "SH010_comp_v014/right/render.#.exr"}, {"SH010_comp_v014"}},
        {"one eye delivered alone", {"SH010_comp_v014_left.#.exr"}, {"SH010_comp_v014"}},
        {"a movie in one numbered part", {"SH010_comp_v014_1.mov"}, {"SH010_comp_v014"}},
        {"a movie in two numbered parts", {"SH010_comp_v014_1.mov", "SH010_comp_v014_2.mov"}, {"SH010_comp_v014"}},
        {"a movie's parts as an eye each", {"SH010_comp_v014_left_1.mov", "SH010_comp_v014_right_1.mov"},
         {"SH010_comp_v014"}},
        // What is no such layout keeps its clips apart.
        {"a batch folder whose media name their own versions",
         {"delivery_v2/SH010_comp_v014.mov", "delivery_v2/SH020_comp_v003/render.#.exr", "delivery_v2/thumb.jpg"},
         {"SH010_comp_v014", "SH020_comp_v003"}, 1},
        {"two versions in one version folder",
         {"SH010_comp_v014/SH010_comp_v014.mov", "SH010_comp_v014/SH010_comp_v015.mov"},
         {"SH010_comp_v014", "SH010_comp_v015"}},
        {"a still keeps its frame", {"stills/SH060_frame_v002.0100.tif"}, {"SH060_frame_v002.0100"}},
        {"an eye or a part behind a name without a version",
         {"plates/A001C002_left.mov", "plates/A001C002_1.mov", "plates/A001C003_R.mov"}, {}, 3},
        {"a word that only ends like an eye", {"SH010_comp_v014_overlay.mov", "SH010_comp_v014_fr.mov"}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // The case's index in the array (&c - cases) names its folder, 0, 1, 2 and so on, so each
        // layout is read on its own and no case sees another's files.
        const QString folder = root() + u'/' + QString::number(&c - cases);
        for (const char* name : c.files) {
            const QString relative = QString::fromLatin1(name);
            // A name without "#" is one file; a name with "#" becomes three files, with 1001, 1002
            // and 1003 in its place.
            if (!relative.contains(u'#'))
                write_bytes(folder + u'/' + relative, "x");
            for (const int frame : {1001, 1002, 1003})
                if (relative.contains(u'#'))
                    write_bytes(folder + u'/' + QString(relative).replace(u'#', QString::number(frame)), "x");
        }
        const DeliveryBin read = read_delivery_folder(folder);
        EXPECT_EQ(names(read.bin), c.clips);
        EXPECT_EQ(read.counts.clips, std::size_t(c.clips.size()));
        // Of the last two cases, neither eye and part suffixes behind an unversioned name nor
        // words that only end like an eye make clips: every such file counts as without a version.
        EXPECT_EQ(read.counts.without_version, c.without_version);
    }
}

TEST_F(DeliveryFolder, NamesAreComparedAndReportedComposed)
{
    // As macOS gives them: "é" as "e" and a combining acute accent.
    const QString composed = u"SH010_S\u00e9ance_comp_v014"_s;
    // Form D splits "é" into "e" followed by a combining acute accent, so the two strings hold
    // different code units; the assertion makes sure the test really sets the two forms against
    // each other.
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    ASSERT_NE(composed, decomposed);
    file(decomposed + u".mov"_s);
    file(composed + u".mov"_s); // the same name in the other form: one clip
    frames(u"SH020_D\u00e9cor_comp_v003/render.%1.exr"_s.normalized(QString::NormalizationForm_D), {1001, 1002});
    // The frames of one sequence in both forms are still one sequence.
    frames(u"SH030_Caf\u00e9_v002.%1.exr"_s, {1001, 1003});
    // Frame 1002 in the decomposed form fills the gap between 1001 and 1003 in the composed form;
    // the expected three clips show that the frames join one sequence.
    frames(u"SH030_Caf\u00e9_v002.%1.exr"_s.normalized(QString::NormalizationForm_D), {1002});

    const DeliveryBin read = read_delivery_folder(root());
    // Every name comes back composed, SH020 included, though its folder was written only in the
    // decomposed form.
    EXPECT_EQ(names(read.bin), (QStringList{composed, u"SH020_D\u00e9cor_comp_v003"_s, u"SH030_Caf\u00e9_v002"_s}));
    // Seven files although only three clips: 2 movies, 2 frames of SH020 and 3 frames of SH030.
    // Files count one by one even when their names merge.
    EXPECT_EQ(read.counts.files, 7u);

    // So an EDL that names the composed form finds the version.
    write_bytes(path(u"cut.edl"_s), "TITLE: CUT\n"
                                    "001  R1 V     C        00:00:10:00 00:00:15:00 01:00:00:00 01:00:05:00\n"
                                    "* FROM CLIP NAME: " + u"SH010_S\u00e9ance_comp_v012"_s.toUtf8() + "\n");
    ConformRequest request;
    request.edl_file = path(u"cut.edl"_s);
    request.bin_file = root();
    // A folder clip has no tape, so its composed name is written where the reel stood, just before
    // the track and edit columns; v012 in the EDL is replaced by the v014 the folder holds.
    EXPECT_TRUE(render_conform(request).bytes.contains(composed.toUtf8() + " V     C"));
}

TEST_F(DeliveryFolder, WhatIsPassedOverIsCountedByCause)
{
    file(u"SH010_comp_v014.mov"_s);
    file(u"notes.txt"_s);
    file(u"render.py"_s);
    file(u".DS_Store"_s);
    file(u"._SH010_comp_v014.mov"_s);
    // Only the hidden folder itself is counted; the file inside it is neither a file nor a clip in
    // the totals.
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
    // Two files are not media (notes.txt and render.py). Three are hidden (.DS_Store,
    // ._SH010_comp_v014.mov and the .cache folder). A001C002_plate.mov has no version.
    EXPECT_EQ(read.counts.not_media, 2u);
    EXPECT_EQ(read.counts.hidden, 3u);
    EXPECT_EQ(read.counts.without_version, 1u);
    EXPECT_EQ(read.counts.folder_links, 1u);
    EXPECT_EQ(read.counts.dangling_links, 1u);
    EXPECT_EQ(read.counts.unreadable.size(), as_root ? 0u : 1u);
    const QString summary = folder_scan_summary(read.counts);
    if (!as_root) {
        // Seven files are SH010, the link SH015, notes.txt, render.py, .DS_Store, ._SH010 and
        // A001C002; neither the dangling link nor the folder link is a file. The six passed over
        // add up as 2 + 3 + 1.
        EXPECT_EQ(summary, u"7 files: 2 clips \u00b7 1 folder could not be read: locked (Permission denied) \u00b7 1 "
                           u"link leads nowhere \u00b7 1 link to a folder not followed \u00b7 6 passed over: 2 not "
                           u"media, 3 hidden, 1 without a version"_s);
    }
}

TEST_F(DeliveryFolder, TheLineNamesTheFoldersThatCouldNotBeReadAndGroupsLargeCounts)
{
    const UnreadableFolder secret{u"VendorX/secret"_s, u"Permission denied"_s};
    const UnreadableFolder gone{u"VendorY/SH020"_s, u"No such file or directory"_s};
    const UnreadableFolder moved{u"VendorY/SH030"_s, u"Moved while it was read"_s};
    const UnreadableFolder plates{u"plates"_s, u"Permission denied"_s};
    struct Case {
        std::vector<UnreadableFolder> folders;
        QString expected;
    };
    // At most three folders are named, joined by commas with "and" before the last; beyond three
    // the rest become "and N more". Counts take thousands separators: 1204 − 3 gives "1,201 more".
    const Case cases[] = {
        {{secret}, u"1 folder could not be read: VendorX/secret (Permission denied)"_s},
        {{secret, gone}, u"2 folders could not be read: VendorX/secret (Permission denied) and VendorY/SH020 (No such "
                         u"file or directory)"_s},
        {{secret, gone, moved}, u"3 folders could not be read: VendorX/secret (Permission denied), VendorY/SH020 (No "
                                u"such file or directory) and VendorY/SH030 (Moved while it was read)"_s},
        {{secret, gone, moved, plates, plates}, u"5 folders could not be read: VendorX/secret (Permission denied), "
                                                u"VendorY/SH020 (No such file or directory), VendorY/SH030 (Moved "
                                                u"while it was read) and 2 more"_s},
        {std::vector<UnreadableFolder>(1204, plates), u"1,204 folders could not be read: plates (Permission denied), "
                                                      u"plates (Permission denied), plates (Permission denied) and "
                                                      u"1,201 more"_s},
    };
    for (const Case& c : cases) {
        FolderScanCounts counts;
        counts.files = 12480;
        counts.clips = 212;
        counts.unreadable = c.folders;
        // Parts of the line are set apart by a middle dot, and the file and clip totals always
        // lead it.
        EXPECT_EQ(folder_scan_summary(counts), u"12,480 files: 212 clips \u00b7 "_s + c.expected);
    }

    // A root that cannot be read is not reported in the counts but ends the scan with a
    // KestrinError, whose message shows the path with native separators.
    try {
        read_delivery_folder(path(u"gone"_s));
        ADD_FAILURE() << "no failure";
    } catch (const KestrinError& error) {
        EXPECT_EQ(error.message(),
                  u"Cannot read the folder \"%1\": No such file or directory"_s.arg(QDir::toNativeSeparators(path(u"gone"_s))));
    }
}

TEST_F(DeliveryFolder, EveryFolderThatCouldNotBeReadIsNamedWithItsOwnReason)
{
    // A process running as root gets past the permission bits, so no folder here would fail to
    // read.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    file(u"VendorX/SH010_comp_v014.mov"_s);
    file(u"VendorX/secret/SH020_comp_v003.mov"_s);
    file(u"VendorY/SH030_comp_v002/render.1001.exr"_s);
    file(u"VendorY/SH040/SH040_comp_v001.mov"_s);
    // Listed but not searchable: its folders can be seen, not opened.
    file(u"VendorZ/SH050/SH050_comp_v001.mov"_s);
    const QStringList locked{u"VendorX/secret"_s, u"VendorY/SH030_comp_v002"_s, u"VendorY/SH040"_s};
    for (const QString& folder : locked)
        ASSERT_EQ(::chmod(QFile::encodeName(root() + u'/' + folder).constData(), 0), 0);
    // Mode 0444 lets VendorZ be listed but not entered, so its subfolder SH050 is the one
    // reported, not VendorZ itself.
    ASSERT_EQ(::chmod(QFile::encodeName(root() + u"/VendorZ"_s).constData(), 0444), 0);

    const DeliveryBin read = read_delivery_folder(root());
    for (const QString& folder : locked + QStringList{u"VendorZ"_s})
        ::chmod(QFile::encodeName(root() + u'/' + folder).constData(), 0755);
    EXPECT_EQ(names(read.bin), QStringList{u"SH010_comp_v014"_s});
    // Each unreadable folder is given with its path relative to the root and its own reason, in
    // path order.
    EXPECT_EQ(read.counts.unreadable,
              (std::vector<UnreadableFolder>{{u"VendorX/secret"_s, u"Permission denied"_s},
                                             {u"VendorY/SH030_comp_v002"_s, u"Permission denied"_s},
                                             {u"VendorY/SH040"_s, u"Permission denied"_s},
                                             {u"VendorZ/SH050"_s, u"Permission denied"_s}}));
    // Singular forms for a count of one ("1 file", "1 clip"); the fourth folder falls under "and 1
    // more".
    EXPECT_EQ(folder_scan_summary(read.counts),
              u"1 file: 1 clip \u00b7 4 folders could not be read: VendorX/secret (Permission denied), "
              u"VendorY/SH030_comp_v002 (Permission denied), VendorY/SH040 (Permission denied) and 1 more"_s);
}

TEST_F(DeliveryFolder, AScanToldToStopStops)
{
    for (int shot = 0; shot < 600; ++shot)
        file(u"SH%1_comp_v001.mov"_s.arg(shot));
    FolderScanControl control;
    std::size_t reports = 0;
    // The first argument is the number of files seen so far. Setting cancel from within the report
    // makes the scan throw FolderScanCancelled rather than return a partial index.
    control.progress = [&](std::size_t files, std::size_t) {
        ++reports;
        if (files >= 256)
            control.cancel = true;
    };
    EXPECT_THROW(read_delivery_folder(root(), &control), FolderScanCancelled);
    // At least one report has to arrive before 600 files are scanned, or cancel would never be
    // set.
    EXPECT_GE(reports, 1u);

    // Left alone, the same scan counts every file, and says so at its end.
    FolderScanControl counting;
    std::size_t last = 0;
    counting.progress = [&](std::size_t files, std::size_t) { last = files; };
    EXPECT_EQ(read_delivery_folder(root(), &counting).counts.clips, 600u);
    // The last report carries the full count of 600, so a report is made when the scan ends and
    // not only along the way.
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

    // The two settings of ExportOptions are tried, so the folder and the listing must match under
    // both.
    for (const ExportOptions options : {ExportOptions{false, false}, ExportOptions{true, true}}) {
        ConformRequest from_folder;
        from_folder.edl_file = path(u"cut.edl"_s);
        from_folder.bin_file = root();
        from_folder.options = options;
        ConformRequest from_listing = from_folder;
        from_listing.bin_file = path(u"bin.txt"_s);
        const RenderedConform folder = render_conform(from_folder);
        EXPECT_EQ(folder.bytes, render_conform(from_listing).bytes);
        // SH010_comp_v012 in the EDL becomes v014, the frame sequence in its version folder,
        // rather than the v013 movie.
        EXPECT_TRUE(folder.bytes.contains("SH010_comp_v014 V     C"));
    }
    ConformRequest request;
    request.edl_file = path(u"cut.edl"_s);
    request.bin_file = root();
    // A bin read from a folder brings its scan results with it; they are absent for a listing
    // file.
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
    // An .edl or .ale extension, in any case, decides the kind whatever the file holds. An unknown
    // extension falls back to the first lines: an event line marks an EDL, while a "Name" column
    // header or an ALE heading marks a listing. A .tab file is taken as a listing even when empty,
    // leaving the reader to report the fault.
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
    // A path that does not exist is unknown rather than an error.
    EXPECT_EQ(guess_input_kind(path(u"gone.edl"_s)), InputKind::unknown);
    const QString fifo = path(u"pipe"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A named pipe is judged without opening it, since opening a pipe with no writer would block.
    EXPECT_EQ(guess_input_kind(fifo), InputKind::unknown) << "never opened: it would block";
}
