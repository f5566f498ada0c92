// The About box as the window opens it, the manual through the launcher seam,
// and the bug-report address handed to the desktop.

#include "gui_test_support.h"

#include "app/about_box.h"

#include <QDesktopServices>
#include <QScreen>
#include <QTextEdit>
#include <QUrl>

namespace kestrin::testing {
namespace {

class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class Help : public WindowTest {
protected:
    std::vector<AboutBox*> visible_boxes() const
    {
        std::vector<AboutBox*> boxes;
        for (AboutBox* box : window->findChildren<AboutBox*>())
            if (box->isVisible())
                boxes.push_back(box);
        return boxes;
    }

    QString manual() const
    {
        return resource_dir() + QStringLiteral("/Kestrin - Documentation.pdf");
    }
};

TEST_F(Help, AboutBoxOpensModalCentredAndClosesOnEscape)
{
    build_shown();
    app->show_about();
    const auto boxes = visible_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    AboutBox* box = boxes[0];
    EXPECT_EQ(box->size(), QSize(320, 215));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    const QRect screen = box->screen()->geometry();
    EXPECT_EQ(box->pos(), screen.topLeft() + centred_position(screen.size(), {320, 215}));
    QStringList texts;
    for (QTextEdit* block : box->findChildren<QTextEdit*>())
        texts << block->toPlainText();
    EXPECT_TRUE(texts.contains(QStringLiteral("Version Unknown"))) << "unpackaged";
    EXPECT_TRUE(dialogs.calls.empty());

    ASSERT_TRUE(wait_until_active(box));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Escape);
    EXPECT_TRUE(visible_boxes().empty());
}

TEST_F(Help, EveryRequestBuildsANewAboutBox)
{
    build_shown();
    app->show_about();
    app->show_about();
    EXPECT_EQ(visible_boxes().size(), 2u);
}

TEST_F(Help, BrokenPropertyListGivesTheInformationBoxInstead)
{
    // A packaged layout: Contents/Resources, with a broken Info.plist above.
    const QString contents = temp.filePath(QStringLiteral("Kestrin.app/Contents"));
    const QString resources = contents + QStringLiteral("/Resources");
    QDir().mkpath(resources);
    write_bytes(contents + QStringLiteral("/Info.plist"), "<?xml version=\"1.0\"?><plist><dict><key>");
    build_shown({std::nullopt, nullptr, ResourceLocation{resources, true}});
    app->show_about();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"information", window.get(), "About Kestrin",
                                                        "Kestrin\nIntelligent EDL version matching tool."}}));
    EXPECT_TRUE(visible_boxes().empty());
    EXPECT_TRUE(window->findChildren<AboutBox*>().isEmpty()) << "no half-built box is left";
}

TEST_F(Help, DocumentationOpensTheManualThroughThePlatformCommand)
{
    build_shown();
    write_bytes(manual(), "%PDF-1.4\n");
    app->open_documentation();
    EXPECT_EQ(launcher.opened, QStringList{manual()});
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Help, DocumentationFailuresAreReported)
{
    build_shown();
    app->open_documentation();
    EXPECT_TRUE(launcher.opened.isEmpty());

    write_bytes(manual(), "%PDF-1.4\n");
    launcher.failure = QStringLiteral("No such program: xdg-open");
    app->open_documentation();
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{
                  {"error", window.get(), "Error", "Documentation file not found"},
                  {"error", window.get(), "Error",
                   "Could not open documentation: No such program: xdg-open"}}));
}

TEST_F(Help, BugReportOpensTheBuiltInAddress)
{
    build_shown();
    UrlCatcher catcher;
    const QString scheme = QUrl(bug_report_url()).scheme();
    ASSERT_FALSE(scheme.isEmpty());
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    app->open_bug_report();
    QDesktopServices::unsetUrlHandler(scheme);
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(bug_report_url())});
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST(ProcessLauncherTest, RunsTheCommandWithThePathAsItsOnlyArgumentAndWaits)
{
    QTemporaryDir temp;
    const QString record = temp.filePath(QStringLiteral("arguments"));
    const QString script = temp.filePath(QStringLiteral("opener.sh"));
    write_bytes(script, QByteArray("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '")
                            + record.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = QStringLiteral("/tmp/My Cut; rm -rf $HOME.pdf");
    ProcessLauncher(script).open_file(path);
    EXPECT_EQ(read_bytes(record), ("1|" + path + "|").toUtf8()) << "finished, one argument, as given";
}

TEST(ProcessLauncherTest, ReportsACommandThatCannotStart)
{
    try {
        ProcessLauncher(QStringLiteral("/nonexistent/kestrin-opener")).open_file(QStringLiteral("x.pdf"));
        FAIL() << "no failure";
    } catch (const KestrinError& failure) {
        EXPECT_FALSE(failure.message().isEmpty());
    }
}

} // namespace
} // namespace kestrin::testing

#include "test_help.moc"
