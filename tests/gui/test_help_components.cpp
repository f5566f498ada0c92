// The About box and what it stands on: the resource lookup, the bundle's
// version, Lanczos scaling and the icon loader.

#include "app/about_box.h"
#include "app/icon_scaling.h"
#include "app/resources.h"
#include "common/error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_gui_printers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QtMath>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QLabel>
#include <QAbstractTextDocumentLayout>

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <algorithm>
#include <memory>
#include <ostream>

using namespace kestrin;
using kestrin::test::write_bytes;

namespace {

// Wraps the given key and value elements in the XML plist prologue, the DOCTYPE and an outer dict,
// so each case states only its entries; an empty body yields an empty dict, which BrokenListThrows
// replaces with an array root.
QByteArray xml_plist(const QByteArray& dict_body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
        + dict_body + "</dict>\n</plist>\n";
}

QByteArray binary_plist_with_version(const char* version)
{
    // Builds the same kind of Info.plist in binary form with libplist: a dict holding the bundle
    // name and the given short version string.
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleName", plist_new_string("Kestrin"));
    plist_dict_set_item(dict, "CFBundleShortVersionString", plist_new_string(version));
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &data, &length);
    // QByteArray copies the serialised bytes here, so the buffer libplist allocated can be
    // released right after, and the dict freed last.
    QByteArray bytes(data, qsizetype(length));
    plist_to_bin_free(data);
    plist_free(dict);
    return bytes;
}

// A picture that is not one flat colour, so that a loader handing back the
// wrong image or a scaler mixing channels shows.
QImage test_picture(int width, int height)
{
    // Orange everywhere, then blue over columns 0 to width/2 - 1: for 1024 wide, columns 0..511
    // are blue and 512..1023 orange; for 3 wide, only column 0 is blue.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 60, 20));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width / 2, height), QColor(20, 60, 200));
    return image;
}

void write_icns(const QString& path, const QImage& image)
{
    // Writing relies on Qt's icns image plugin; a failed write reports the writer's own error
    // text.
    QImageWriter writer(path, "icns");
    ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

} // namespace

// ---------------------------------------------------------------------------
// Resource directory

TEST(FindResourceDirectory, FindsEachLayout)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Every layout below is built as a sibling folder under one temporary root, so each case
    // differs only in the program folder it hands to find_resource_directory.
    const QString r = root.path();
    // build tree: the resources lie beside the program
    write_bytes(r + "/build/icon.icns", "x");
    // build tree with the manual only
    write_bytes(r + "/manual/Kestrin - Documentation.pdf", "x");
    // installed tree: bin/ and share/kestrin/
    QDir().mkpath(r + "/prefix/bin");
    // Installed layout: the program sits in prefix/bin and its resources lie in
    // prefix/share/kestrin, which is where the lookup must land.
    write_bytes(r + "/prefix/share/kestrin/Kestrin - Documentation.pdf", "x");
    // both: what lies beside the program wins
    write_bytes(r + "/both/bin/icon.icns", "x");
    // The icon exists both beside the program and under share/kestrin; the table expects
    // /both/bin, so the program's own folder is tried first.
    write_bytes(r + "/both/share/kestrin/icon.icns", "x");
    // nothing anywhere
    QDir().mkpath(r + "/bare/bin");
    // packaged bundle, and one without its Resources folder
    QDir().mkpath(r + "/Kestrin.app/Contents/MacOS");
    // Kestrin.app has Contents/Resources beside Contents/MacOS and is reported as packaged;
    // Broken.app lacks that folder and falls back to the program folder, unpackaged.
    QDir().mkpath(r + "/Kestrin.app/Contents/Resources");
    QDir().mkpath(r + "/Broken.app/Contents/MacOS");

    struct Case {
        const char* program_dir;
        const char* expected;
        bool packaged;
    };
    // Each row gives the program folder, the directory the lookup must return and the packaged
    // flag; /bare/bin, with nothing anywhere, gets the program folder itself back.
    const Case cases[] = {
        {"/build", "/build", false},
        {"/manual", "/manual", false},
        {"/prefix/bin", "/prefix/share/kestrin", false},
        {"/both/bin", "/both/bin", false},
        {"/bare/bin", "/bare/bin", false},
        {"/Kestrin.app/Contents/MacOS", "/Kestrin.app/Contents/Resources", true},
        {"/Broken.app/Contents/MacOS", "/Broken.app/Contents/MacOS", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program_dir);
        const ResourceLocation location = find_resource_directory(r + c.program_dir);
        // The expected path goes through QDir::cleanPath, so the lookup's result must be in that
        // cleaned form too.
        EXPECT_EQ(location.directory, QDir::cleanPath(r + c.expected));
        EXPECT_EQ(location.packaged, c.packaged);
    }
}

// ---------------------------------------------------------------------------
// Bundle version

class BundleVersion : public kestrin::test::TemporaryFolderTest {
protected:
    void SetUp() override
    {
        // Creates Contents/MacOS and Contents/Resources, the pair that makes
        // find_resource_directory report a packaged bundle, as the Kestrin.app row of
        // FindsEachLayout shows.
        TemporaryFolderTest::SetUp();
        QDir().mkpath(contents() + "/MacOS");
        QDir().mkpath(contents() + "/Resources");
    }
    QString contents() const { return path("Kestrin.app/Contents"); }
    ResourceLocation bundle() const
    {
        // Looked up afresh on each call from the MacOS folder; the directory it returns is
        // Contents/Resources, while the tests write Info.plist one level up, in Contents.
        return find_resource_directory(contents() + "/MacOS");
    }
};

TEST_F(BundleVersion, ReadsTheShortVersionFromXmlAndBinaryLists)
{
    // Guards the fixture: read_bundle_version answers Unknown for an unpackaged location, which
    // would hide every case below.
    ASSERT_TRUE(bundle().packaged);
    struct Case {
        const char* name;
        QByteArray plist;
        const char* expected;
    };
    // A missing key and a key holding an integer both give Unknown rather than an error; the
    // binary case shows the version string is returned as stored, space included.
    const Case cases[] = {
        {"xml",
         xml_plist("<key>CFBundleName</key><string>Kestrin</string>\n"
                   "<key>CFBundleShortVersionString</key><string>1.4.2</string>\n"),
         "1.4.2"},
        {"binary", binary_plist_with_version("2.0.1 beta"), "2.0.1 beta"},
        {"key missing", xml_plist("<key>CFBundleName</key><string>Kestrin</string>\n"),
         "Unknown"},
        {"key not a string",
         xml_plist("<key>CFBundleShortVersionString</key><integer>3</integer>\n"), "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same Info.plist before reading it, so the cases share one
        // bundle and run in table order.
        write_bytes(contents() + "/Info.plist", c.plist);
        EXPECT_EQ(read_bundle_version(bundle()), QString::fromUtf8(c.expected));
    }
}

TEST_F(BundleVersion, UnknownWithoutInfoPlist)
{
    // No Info.plist at all is not an error; the fixture creates only the folders.
    EXPECT_EQ(read_bundle_version(bundle()), QStringLiteral("Unknown"));
}

TEST_F(BundleVersion, BrokenListThrows)
{
    // Truncated XML, a binary header followed by junk, plain text, and a well-formed list whose
    // root is an array instead of a dict: each must raise KestrinError, unlike the readable lists
    // without a usable key above, which give Unknown.
    const QByteArray broken[] = {
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleShort",
        "bplist00\x01\x02garbage",
        "not a property list at all",
        xml_plist("").replace("<dict>\n</dict>", "<array><string>1.0</string></array>"),
    };
    for (const QByteArray& bytes : broken) {
        SCOPED_TRACE(bytes.toStdString());
        write_bytes(contents() + "/Info.plist", bytes);
        EXPECT_THROW(read_bundle_version(bundle()), KestrinError);
    }
}

TEST(ReadBundleVersion, UnknownWhenNotPackagedEvenBesideAnInfoPlist)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The same version 9.9 is written both into the program folder and one level above it.
    const QByteArray plist =
        xml_plist("<key>CFBundleShortVersionString</key><string>9.9</string>\n");
    // icon.icns makes /build a build-tree resource directory, so the lookup returns it with
    // packaged false and neither Info.plist is taken into account.
    write_bytes(root.path() + "/build/icon.icns", "x");
    write_bytes(root.path() + "/build/Info.plist", plist);
    write_bytes(root.path() + "/Info.plist", plist);

    const ResourceLocation location = find_resource_directory(root.path() + "/build");
    EXPECT_FALSE(location.packaged);
    EXPECT_EQ(read_bundle_version(location), QStringLiteral("Unknown"));
}

// ---------------------------------------------------------------------------
// Lanczos scaling

TEST(LanczosScale, GivesExactlyTheSizeAsked)
{
    struct Case {
        QSize from;
        QSize to;
    };
    // Shrinking a large square, squashing either axis of a non-square picture, enlarging unevenly
    // (3x3 to 7x5), enlarging a single pixel, and shrinking by one pixel: the output size must
    // match the request in each.
    const Case cases[] = {
        {{1024, 1024}, {80, 80}},
        {{100, 60}, {60, 60}},
        {{60, 100}, {60, 60}},
        {{3, 3}, {7, 5}},
        {{1, 1}, {4, 4}},
        {{81, 81}, {80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " -> "
                                        << c.to.width() << "x" << c.to.height());
        // Width and height are passed separately, so the source's aspect ratio is not kept; 100x60
        // becomes 60x60.
        const QImage scaled = lanczos_scale(test_picture(c.from.width(), c.from.height()),
                                            c.to.width(), c.to.height());
        EXPECT_EQ(scaled.size(), c.to);
    }
}

TEST(LanczosScale, FlatColourStaysThatColour)
{
    // Opaque colour, black, white, half-transparent and fully transparent: a flat image must keep
    // its colour at every size below.
    const QColor colours[] = {QColor(200, 60, 20), QColor(0, 0, 0), QColor(255, 255, 255),
                              QColor(30, 90, 150, 128), QColor(0, 0, 0, 0)};
    for (const QColor& colour : colours) {
        SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString());
        // 97 by 61 is odd on both axes, so none of the scale factors below is a whole number.
        QImage flat(97, 61, QImage::Format_ARGB32);
        flat.fill(colour);
        // 80x80 shrinks both axes, 13x200 shrinks the width while stretching the height, and 97x61
        // keeps the size.
        for (const QSize size : {QSize(80, 80), QSize(13, 200), QSize(97, 61)}) {
            const QImage scaled =
                lanczos_scale(flat, size.width(), size.height()).convertToFormat(QImage::Format_ARGB32);
            // A corner, the centre and the opposite corner: the borders are where the kernel runs
            // out of source pixels.
            for (const QPoint p : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2),
                                   QPoint(size.width() - 1, size.height() - 1)}) {
                const QColor got = scaled.pixelColor(p);
                EXPECT_NEAR(got.alpha(), colour.alpha(), 1);
                // A fully transparent pixel carries no colour once premultiplied, so only its
                // alpha is compared.
                if (colour.alpha() == 0)
                    continue;
                // Two levels of slack absorb the premultiply round trip: at alpha 128, red 30 is
                // stored as 15 and comes back as 15 * 255 / 128, about 29.9.
                EXPECT_NEAR(got.red(), colour.red(), 2);
                EXPECT_NEAR(got.green(), colour.green(), 2);
                EXPECT_NEAR(got.blue(), colour.blue(), 2);
            }
        }
    }
}

TEST(LanczosScale, AveragesFineDetailAndKeepsEdges)
{
    // A one-pixel checkerboard shrunk 12.8 times must come out mid-grey: a
    // kernel that is not widened when shrinking would alias instead.
    QImage checker(1024, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // 1024 / 80 gives the 12.8 shrink factor named in the comment above.
    const QImage grey = lanczos_scale(checker, 80, 80);
    // Only red is read because every pixel is grey; the mean of 0 and 255 is 127.5, hence 128
    // within three levels.
    for (const QPoint p : {QPoint(0, 0), QPoint(40, 17), QPoint(79, 79)})
        EXPECT_NEAR(qRed(grey.pixel(p)), 128, 3);

    // Left half blue, right half orange: the sides keep their colours.
    const QImage halves = lanczos_scale(test_picture(1024, 1024), 80, 80);
    // Output column 5 maps back to about source column 70 and column 74 to about 954, both far
    // from the seam at 512, so each must come out exactly its half's colour.
    EXPECT_EQ(QColor(halves.pixel(5, 40)), QColor(20, 60, 200));
    EXPECT_EQ(QColor(halves.pixel(74, 40)), QColor(200, 60, 20));
}

TEST(LanczosScale, RingingNeverBreaksPremultipliedPixels)
{
    // An opaque white square on transparent black rings at its edges; no
    // colour may rise above its alpha.
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The temporary QPainter is destroyed at the end of this statement, which ends painting before
    // the image is scaled.
    QPainter(&image).fillRect(QRect(12, 12, 16, 16), Qt::white);
    // 40 to 23 is a non-integer shrink, so output pixels straddle the square's edges at 12 and 28.
    const QImage scaled = lanczos_scale(image, 23, 23);
    // In premultiplied ARGB32 no channel may exceed alpha, which is what the loop below checks.
    ASSERT_EQ(scaled.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x) {
            const QRgb p = scaled.pixel(x, y);
            // White has equal channels, so red stands for all three; near an edge a kernel's
            // negative lobes can push a colour past its alpha, which this check would catch.
            ASSERT_LE(qRed(p), qAlpha(p)) << x << "," << y;
        }
}

TEST(LanczosScale, NullForNothingToScale)
{
    // A null source, a zero width and a negative height each give a null image rather than a
    // failure.
    EXPECT_TRUE(lanczos_scale(QImage(), 10, 10).isNull());
    EXPECT_TRUE(lanczos_scale(test_picture(10, 10), 0, 10).isNull());
    EXPECT_TRUE(lanczos_scale(test_picture(10, 10), 10, -1).isNull());
}

// ---------------------------------------------------------------------------
// The About box's icon

class AboutIconLoading : public kestrin::test::TemporaryFolderTest {
protected:
    // The icon is looked for under this fixed name in the folder handed to the loader.
    QString icon_path() const { return path("icon.icns"); }
};

TEST_F(AboutIconLoading, ScalesTheLargestPictureDownToAtMost80)
{
    // The first two are Apple icons written by Qt's icns writer; the third
    // is a non-square picture under the icon's name.
    write_icns(icon_path(), test_picture(1024, 1024));
    // read_about_icon also reports whether the fallback loader was needed; a file written by Qt's
    // own icns writer must not need it.
    AboutIcon icon = read_about_icon(dir_.path());
    EXPECT_EQ(icon.pixmap.size(), QSize(80, 80));
    EXPECT_FALSE(icon.from_fallback_loader);
    const QImage shown = icon.pixmap.toImage();
    // The same two sample columns as in AveragesFineDetailAndKeepsEdges: blue on the left, orange
    // on the right, so the loader handed back this picture and not another.
    EXPECT_EQ(QColor(shown.pixel(5, 40)), QColor(20, 60, 200));
    EXPECT_EQ(QColor(shown.pixel(74, 40)), QColor(200, 60, 20));

    // A 64-pixel icon is below the 80 limit and is kept at its size, pixel for pixel.
    write_icns(icon_path(), test_picture(64, 64));
    icon = read_about_icon(dir_.path());
    EXPECT_EQ(icon.pixmap.size(), QSize(64, 64));
    EXPECT_EQ(icon.pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
              test_picture(64, 64));

    QFile::remove(icon_path());
    // A PNG saved under the icns name is still read, and the expected 60 by 60 result is a square
    // as wide as the picture's shorter side.
    ASSERT_TRUE(test_picture(100, 60).save(icon_path(), "PNG"));
    EXPECT_EQ(load_about_icon(dir_.path()).size(), QSize(60, 60));
}

TEST_F(AboutIconLoading, ReadsTheBuiltApplicationIcon)
{
    // KESTRIN_BINARY_DIR is a path given by the build; when no icon.icns was built there, the test
    // is skipped instead of failing.
    const QString built = QStringLiteral(KESTRIN_BINARY_DIR);
    if (!QFile::exists(built + "/icon.icns"))
        GTEST_SKIP() << "the resources are not built in " << built.toStdString();
    QImageReader reader(built + "/icon.icns");
    // The built icon must hold at least seven pictures, and load_about_icon must still give 80 by
    // 80 from them.
    EXPECT_GE(reader.imageCount(), 7);
    EXPECT_EQ(load_about_icon(built).size(), QSize(80, 80));
}

TEST_F(AboutIconLoading, NoIconWithoutAReadableFile)
{
    // Three ways to have no icon: no file, a file no image reader understands, and a folder
    // standing where the file should be; each gives a null result.
    EXPECT_TRUE(load_about_icon(dir_.path()).isNull());

    write_bytes(icon_path(), "these bytes are no picture");
    EXPECT_TRUE(load_about_icon(dir_.path()).isNull());

    ASSERT_TRUE(QFile::remove(icon_path()));
    // The file is removed first so that mkpath can make a folder of the same name.
    ASSERT_TRUE(QDir().mkpath(icon_path()));
    EXPECT_TRUE(load_about_icon(dir_.path()).isNull());
}

// ---------------------------------------------------------------------------
// The About box

class AboutBoxTest : public kestrin::test::TemporaryFolderTest {
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        // A plain widget is the parent window of every box a test makes; the fixture owns it, so
        // it outlives them all.
        main_window_ = std::make_unique<QWidget>();
    }

    std::unique_ptr<AboutBox> make_box(const QString& version = QStringLiteral("1.2.3"))
    {
        // Shows the box and waits until it is exposed, so geometry, layout and grab() reflect the
        // real window; the test's unique_ptr is destroyed before main_window_, so the parent never
        // deletes the box a second time.
        auto box = std::make_unique<AboutBox>(main_window_.get(), version, dir_.path());
        box->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        return box;
    }

    static QTextEdit* block(QWidget* box, const char* name)
    {
        // Finds a text block by object name; a missing one is recorded as a failure and returned
        // as null, so callers ASSERT before using it.
        auto* edit = box->findChild<QTextEdit*>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }

    std::unique_ptr<QWidget> main_window_;
};

TEST_F(AboutBoxTest, WindowIsFixedDarkAndUntitled)
{
    auto box = make_box();
    EXPECT_EQ(box->parentWidget(), main_window_.get());
    EXPECT_TRUE(box->windowTitle().isEmpty());
    EXPECT_EQ(box->toolTip(), QStringLiteral("Kestrin is published under the Apache License, Version 2.0."));
    // Equal minimum and maximum sizes pin the box at 320 by 215.
    EXPECT_EQ(box->size(), QSize(320, 215));
    EXPECT_EQ(box->minimumSize(), QSize(320, 215));
    EXPECT_EQ(box->maximumSize(), QSize(320, 215));

    auto* frame = box->findChild<QFrame*>(QStringLiteral("about_frame"));
    ASSERT_NE(frame, nullptr);
    // The frame sits 10 px in on each side: 320 - 2 * 10 = 300 wide and 215 - 2 * 10 = 195 high.
    EXPECT_EQ(frame->geometry(), QRect(10, 10, 300, 195));

    const QImage shot = box->grab().toImage();
    // Two points lie in the margin outside the frame and two inside it, away from the text; with
    // no icon in the folder, all must be the dark #2d2d2d.
    for (const QPoint p : {QPoint(2, 2), QPoint(317, 212), QPoint(15, 100), QPoint(300, 60)})
        EXPECT_EQ(QColor(shot.pixel(p)), QColor(0x2d, 0x2d, 0x2d)) << p.x() << "," << p.y();
}

TEST_F(AboutBoxTest, KeepsItsColoursUnderTheApplicationStyle)
{
    // The main window paints every frame and label light grey, application-wide.
    const QString before = qApp->styleSheet();
    // A light-grey sheet for every frame and label, set before the box is built, checks that the
    // box's own colours win over it.
    qApp->setStyleSheet(QStringLiteral("QFrame { background-color: #f0f0f0; }"
                                       " QLabel { background-color: #f0f0f0; font: 10pt Arial; }"));
    write_icns(dir_.path() + "/icon.icns", test_picture(64, 64));
    auto box = make_box();
    // The grab happens before the sheet is restored, and restoring it keeps this style out of
    // later tests.
    const QImage shot = box->grab().toImage();
    qApp->setStyleSheet(before);

    auto* icon = box->findChild<QLabel*>(QStringLiteral("about_icon"));
    QTextEdit* credit = block(box.get(), "about_credit");
    ASSERT_TRUE(icon && credit);
    // The frame's top-left corner inside the box, as WindowIsFixedDarkAndUntitled measured it.
    const QPoint frame_origin(10, 10);
    // The icon is drawn (its left half is blue), and the dark background
    // holds around it and inside the text blocks.
    EXPECT_EQ(QColor(shot.pixel(icon->mapTo(box.get(), QPoint(10, 32)))), QColor(20, 60, 200));
    // One pixel in from the credit block's left edge and two up from its bottom, a spot inside the
    // block where no text is drawn.
    const QPoint credit_corner = credit->mapTo(box.get(), QPoint(1, credit->height() - 2));
    for (const QPoint p : {QPoint(2, 2), frame_origin + QPoint(2, 2), credit_corner})
        EXPECT_EQ(QColor(shot.pixel(p)), QColor(0x2d, 0x2d, 0x2d)) << p.x() << "," << p.y();
}

TEST_F(AboutBoxTest, TextBlocksFollowTheirTable)
{
    // One row per text block: expected text, font family and size, bold, text colour, height in
    // lines, width in average characters, and whether it wraps.
    struct Row {
        const char* name;
        QString text;
        const char* family;
        int points;
        bool bold;
        QColor colour;
        int lines;
        int chars;
        bool wraps;
    };
    const Row rows[] = {
        {"about_name", "Kestrin", "Arial Bold", 18, true, Qt::white, 1, 15, false},
        {"about_version", "Version 1.2.3", "Arial", 12, false, QColor("#b0b0b0"), 1, 20, false},
        {"about_credit", ABOUT_CREDIT, "Arial", 12, false, Qt::white, 3, 35, true},
    };
    auto box = make_box();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTextEdit* edit = block(box.get(), row.name);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->toPlainText(), row.text);
        // about_font takes the size as pixels, so pixelSize equals the points column.
        EXPECT_EQ(edit->font(), about_font(QString::fromLatin1(row.family), row.points));
        EXPECT_EQ(edit->font().pixelSize(), row.points);
        EXPECT_EQ(edit->font().bold(), row.bold);
        // As wide as its count of the font's average characters, as high as
        // its count of lines.
        const QFontMetricsF metrics(edit->font());
        // Width and height are checked in the font's own units: with an average character 8 px
        // wide, the 35-character credit block would be 280 px.
        EXPECT_EQ(qRound(edit->width() / metrics.averageCharWidth()), row.chars);
        EXPECT_EQ(qRound(edit->height() / metrics.lineSpacing()), row.lines);
        EXPECT_EQ(edit->lineWrapMode() != QTextEdit::NoWrap, row.wraps);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(edit->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(edit->viewport()->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(edit->palette().color(QPalette::Text), row.colour);
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0x2d, 0x2d, 0x2d));
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
            EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // The whole text is visible in the block's lines.
        EXPECT_LE(edit->document()->documentLayout()->documentSize().height(), edit->height());
        // Centred in the frame.
        const int centre = edit->geometry().center().x();
        // The centre must lie within one pixel of the parent's middle, allowing for integer
        // halving of odd widths.
        EXPECT_NEAR(centre, edit->parentWidget()->width() / 2, 1);
    }
}

TEST(AboutFont, BoldSuffixNamesTheBoldFace)
{
    struct Case {
        const char* asked;
        const char* family;
        bool bold;
    };
    // A family that no system has, so the outcome does not hang on the fonts
    // installed; "Arial" itself may or may not be there.
    const Case cases[] = {
        {"Kestrin Test Sans Bold", "Kestrin Test Sans", true},
        {"Kestrin Test Sans", "Kestrin Test Sans", false},
        {"Arial", "Arial", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // A trailing Bold in the asked name is dropped from the family and turns bold on; a name
        // without it is kept as given, with bold off.
        const QFont font = about_font(QString::fromLatin1(c.asked), 12);
        EXPECT_EQ(font.family(), QString::fromLatin1(c.family));
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_EQ(font.pixelSize(), 12);
    }
}

TEST_F(AboutBoxTest, IconOnTopThenTheBlocksInOrder)
{
    write_icns(dir_.path() + "/icon.icns", test_picture(1024, 1024));
    auto box = make_box();
    auto* icon = box->findChild<QLabel*>(QStringLiteral("about_icon"));
    ASSERT_NE(icon, nullptr);
    // A 1024-pixel icon arrives scaled down to 80 by 80.
    EXPECT_EQ(icon->pixmap().size(), QSize(80, 80));
    EXPECT_EQ(icon->y(), 0);
    EXPECT_NEAR(icon->geometry().center().x(), icon->parentWidget()->width() / 2, 1);

    QTextEdit* name = block(box.get(), "about_name");
    QTextEdit* version = block(box.get(), "about_version");
    QTextEdit* credit = block(box.get(), "about_credit");
    ASSERT_TRUE(name && version && credit);
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row below: an icon at rows
    // 0..79 puts the name at 80, then a 5 px gap before the version and 15 px before the credit.
    EXPECT_EQ(name->y(), icon->geometry().bottom() + 1);
    EXPECT_EQ(version->y(), name->geometry().bottom() + 1 + 5);
    EXPECT_EQ(credit->y(), version->geometry().bottom() + 1 + 15);
    // Everything stays inside the frame.
    EXPECT_LE(credit->geometry().bottom(), credit->parentWidget()->height() - 1);
}

TEST_F(AboutBoxTest, WithoutIconTheBlocksStartAtTheTop)
{
    auto box = make_box();
    // Without icon.icns no icon label is created and the name block moves up to y = 0; the gaps
    // below stay 5 and 15.
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("about_icon")), nullptr);
    QTextEdit* name = block(box.get(), "about_name");
    QTextEdit* version = block(box.get(), "about_version");
    QTextEdit* credit = block(box.get(), "about_credit");
    ASSERT_TRUE(name && version && credit);
    EXPECT_EQ(name->y(), 0);
    EXPECT_EQ(version->y(), name->geometry().bottom() + 1 + 5);
    EXPECT_EQ(credit->y(), version->geometry().bottom() + 1 + 15);
}

/// A key pressed in the About box, and whether it closes the box.
struct CloseKey {
    Qt::Key key;
    bool closes;
};

// Lets gtest print a failing parameter as the key's name rather than raw bytes.
void PrintTo(const CloseKey& c, std::ostream* out) { *out << QKeySequence(c.key).toString().toStdString(); }

class AboutBoxKey : public AboutBoxTest, public ::testing::WithParamInterface<CloseKey> {};

TEST_P(AboutBoxKey, ClosesTheBoxOnlyWhenItIsEscapeReturnOrEnter)
{
    auto box = make_box();
    ASSERT_TRUE(box->isVisible());
    QTest::keyClick(box.get(), GetParam().key);
    // A closing key hides the box; any other key leaves it visible.
    EXPECT_EQ(box->isVisible(), !GetParam().closes);
}

// Escape, Return and keypad Enter close the box; A stands for any other key.
INSTANTIATE_TEST_SUITE_P(Keys, AboutBoxKey,
                         ::testing::Values(CloseKey{Qt::Key_Escape, true}, CloseKey{Qt::Key_Return, true},
                                           CloseKey{Qt::Key_Enter, true}, CloseKey{Qt::Key_A, false}),
                         [](const ::testing::TestParamInfo<CloseKey>& row) {
                             // Names each instance after the key's text, so a failure shows which
                             // key it was.
                             return QKeySequence(row.param.key).toString().toStdString();
                         });
