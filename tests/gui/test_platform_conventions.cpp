// The window on the Linux desktop: accelerator texts in the platform's keys
// and a Quit entry, the version of an installed program, the manual and the
// bug report that never hang or lead nowhere, the reason of a failed
// preferences save, and a window that keeps its size whatever the desktop's
// default font.

#include "tests/support/window_test.h"

#include "tests/support/failure_of.h"

#include "analysis/analysis_tree.h"
#include "app/about_box.h"
#include "app/command_line.h"
#include "prefs/preferences_dialog.h"

#include <QAction>
#include <QDesktopServices>
#include <QFont>
#include <QMenu>
#include <QPushButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTextEdit>
#include <QUrl>

namespace kestrin::test {
namespace {

// Collects every URL that QDesktopServices hands to it once it is registered with setUrlHandler.
// The slot name "open" must match the string given there, and Q_OBJECT needs the moc include at
// the end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

using Conventions = WindowTest;

#ifndef Q_OS_MACOS

TEST_F(Conventions, MenusShowTheCtrlKeyAndEndTheFirstMenuWithQuit)
{
    // Conventions is plain WindowTest, so each test builds its own window.
    build_shown();
    EXPECT_EQ(shown_entries(window->findChild<QMenu*>(QStringLiteral("app_menu"))),
              (QStringList{"About Kestrin", "---", "Preferences...\tCtrl+,", "---", "Quit Kestrin\tCtrl+Q"}));
    EXPECT_EQ(shown_entries(window->findChild<QMenu*>(QStringLiteral("file_menu"))),
              (QStringList{"Import EDL...\tCtrl+1", "Import Bin (Tab Delimited)...\tCtrl+2",
                           "Import Delivery Folder...\tCtrl+3", "---", "Open Recent", "---", "Export EDL...\tCtrl+E",
                           "Export Change List...\tCtrl+Shift+E"}));

    // The entry quits as Ctrl+Q does: the event loop ends, nothing is asked.
    EXPECT_EQ(exit_code_after([this] { window->findChild<QAction*>(QStringLiteral("quit_action"))->trigger(); }), 0);
    // Quitting must ask nothing, not even for confirmation.
    EXPECT_TRUE(dialogs.calls.empty());
}

#endif

// ---- The version ---------------------------------------------------------------------

TEST(Version, InstalledAndBuildTreesStateTheBuildsVersion)
{
    // The version is fixed when the project is built, so every lookup is compared against the same
    // string.
    const QString project_version = QStringLiteral(KESTRIN_PROJECT_VERSION);
    EXPECT_EQ(build_version(), project_version);

    // The lookup tells an installed tree by its share/kestrin folder.
    QTemporaryDir prefix;
    QDir().mkpath(prefix.filePath(QStringLiteral("bin")));
    write_bytes(prefix.filePath(QStringLiteral("share/kestrin/Kestrin - Documentation.pdf")), "%PDF-1.4\n");
    // The lookup starts from the program's folder, here an empty bin folder beside share.
    const ResourceLocation installed = find_resource_directory(prefix.filePath(QStringLiteral("bin")));
    EXPECT_TRUE(installed.installed);
    EXPECT_EQ(read_version(installed), project_version);

    // A build tree holds its resources beside the program.
    write_bytes(prefix.filePath(QStringLiteral("build/Kestrin - Documentation.pdf")), "%PDF-1.4\n");
    const ResourceLocation build_tree = find_resource_directory(prefix.filePath(QStringLiteral("build")));
    EXPECT_FALSE(build_tree.installed);
    EXPECT_EQ(read_version(build_tree), project_version) << "as kestrin-conform --version says";
}

TEST(CommandLine, VersionAndHelpAnswerWithoutAWindow)
{
    // No display at all: a window would make the program fail to start.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display variables and the xcb platform forced, any attempt to create a window fails.
    // An exit code of 0 with empty stderr shows that the option was answered without one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const struct {
        const char* argument;
        // Only the start of stdout is compared; the help text may go on after its usage line.
        QByteArray starts;
    } cases[] = {
        {"--version", "Kestrin " KESTRIN_PROJECT_VERSION "\n"},
        {"--help", "Usage: kestrin [--help | --version] [FILE...]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KESTRIN_BINARY_DIR "/kestrin"), {QString::fromLatin1(c.argument)});
        // After 30 s a hung program fails the assertion and ends this test.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const QByteArray out = program.readAllStandardOutput();
        EXPECT_TRUE(out.startsWith(c.starts)) << out.toStdString();
        EXPECT_EQ(program.readAllStandardError(), QByteArray());
    }
}

TEST(CommandLine, ReadsOptionsAndFiles)
{
    using Kind = LaunchRequest::Kind;
    // Every case is read against the base folder /home/ed/cuts. Relative names are joined to it
    // without normalising ("../" stays), and absolute names stay as they are.
    const struct {
        const char* name;
        QStringList arguments;
        Kind kind;
        QStringList files;
        QString problem;
    } cases[] = {
        {"nothing", {}, Kind::window, {}, {}},
        {"files, made absolute", {"cut.edl", "/mnt/deliveries/0412", "../bins/bin.txt"}, Kind::window,
         {"/home/ed/cuts/cut.edl", "/mnt/deliveries/0412", "/home/ed/cuts/../bins/bin.txt"}, {}},
        {"a file named like an option after --", {"--", "--help", "-r.edl"}, Kind::window,
         {"/home/ed/cuts/--help", "/home/ed/cuts/-r.edl"}, {}},
        {"a lone dash is a name", {"-"}, Kind::window, {"/home/ed/cuts/-"}, {}},
        {"help wins", {"cut.edl", "--bogus", "-h"}, Kind::help, {"/home/ed/cuts/cut.edl"}, {}},
        {"version", {"--version"}, Kind::version, {}, {}},
        {"an unknown option, the first named", {"cut.edl", "-style", "--bogus"}, Kind::wrong,
         {"/home/ed/cuts/cut.edl"}, "unknown option \"-style\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchRequest request = read_command_line(c.arguments, QStringLiteral("/home/ed/cuts"));
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.files, c.files);
        EXPECT_EQ(request.problem, c.problem);
    }
}

/// The program on the window platform @p platform, with no display and a
/// home of its own, @p home, which it is started in; stopped at the end.
struct ProgramStart {
    // The program runs with no display and with HOME and the XDG config and state folders inside
    // @p home, so its settings and recent list are written there.
    ProgramStart(const QString& home, const QString& platform)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home);
    }
    // Kills the program and waits up to 5 s so it does not outlive the test, for example when an
    // assertion fails while it still runs.
    ~ProgramStart()
    {
        program.kill();
        program.waitForFinished(5000);
    }
    void start(const QStringList& arguments) { program.start(QStringLiteral(KESTRIN_BINARY_DIR "/kestrin"), arguments); }

    QProcess program;
};

TEST(CommandLine, AnUnknownOptionSaysSoInALineAndEndsWithTwo)
{
    QTemporaryDir home;
    ProgramStart run(home.path(), QStringLiteral("xcb")); // no display: no window may open
    run.start({QStringLiteral("cut.edl"), QStringLiteral("--bogus")});
    ASSERT_TRUE(run.program.waitForFinished(30000));
    // An unknown option ends the program with code 2, prints nothing on stdout and gives exactly
    // two lines on stderr.
    EXPECT_EQ(run.program.exitCode(), 2);
    EXPECT_EQ(run.program.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(run.program.readAllStandardError(),
              QByteArray("kestrin: unknown option \"--bogus\"\nTry \"kestrin --help\" for the options.\n"));
}

TEST(CommandLine, FilesNamedAreImportedOnceTheWindowIsUpAsADropOfThem)
{
    // A relative EDL and an absolute bin, as a shell hands them over.
    QTemporaryDir home;
    // The EDL is copied under a new name into the home, which is also the working directory, so
    // the relative "REEL2.edl" resolves there.
    QFile::copy(gui_data(QStringLiteral("cut.edl")), home.filePath(QStringLiteral("REEL2.edl")));
    // The offscreen platform lets the window open without a display.
    ProgramStart run(home.path(), QStringLiteral("offscreen"));
    run.start({QStringLiteral("REEL2.edl"), gui_data(QStringLiteral("bin.txt"))});
    // Both imports end in the recent list, as the pair conformed together.
    const QString list = home.filePath(QStringLiteral("state/Kestrin/recent.json"));
    // The read gives an empty array while the file does not exist yet, so the poll simply tries
    // again.
    const auto stored = [&] {
        QFile file(list);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The poll waits up to 30 s for the stored pair. On failure, the program's stderr is printed
    // to show why.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored().contains("\"pair\""); }, 30000))
        << run.program.readAllStandardError().toStdString();
    // RecentFiles is given the folder of the list, not the file.
    const RecentFiles recent(QFileInfo(list).absolutePath());
    ASSERT_TRUE(recent.pair().has_value());
    EXPECT_EQ(recent.pair()->edl, home.filePath(QStringLiteral("REEL2.edl")));
    EXPECT_EQ(recent.pair()->bin, gui_data(QStringLiteral("bin.txt")));
    EXPECT_EQ(run.program.state(), QProcess::Running) << "the window stays open";
}

TEST_F(Conventions, AboutBoxOfAnInstalledProgramShowsTheVersion)
{
    // The window is built over the test's resource folder, with a location that reads as an
    // installed program's.
    build_shown({std::nullopt, nullptr, ResourceLocation{resource_dir(), false, true}, std::nullopt});
    app->show_about();
    QStringList texts;
    // The plain text of every text block in every About box is gathered, and joined with '|' in
    // the failure message.
    for (AboutBox* box : window->findChildren<AboutBox*>())
        for (QTextEdit* block : box->findChildren<QTextEdit*>())
            texts << block->toPlainText();
    EXPECT_TRUE(texts.contains(QStringLiteral("Version " KESTRIN_PROJECT_VERSION))) << texts.join(u'|').toStdString();
}

// ---- The manual and the bug report -----------------------------------------------------

TEST_F(Conventions, ManualThatCannotBeOpenedSaysWhyAndWhereItIs)
{
    build_shown();
    const QString manual = resource_dir() + QStringLiteral("/Kestrin - Documentation.pdf");
    // The manual must exist, so the failure comes from the launcher and not from the
    // "Documentation file not found" check.
    write_bytes(manual, "%PDF-1.4\n");
    // The expected message is "Could not open documentation: " followed by this reason, and the
    // detail gives the manual's full path.
    launcher.failure = QStringLiteral("no program to show PDF files is set up");
    app->open_documentation();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{
                                 {"error", window.get(), "Error",
                                  "Could not open documentation: no program to show PDF files is set up",
                                  "The manual is at:\n" + manual}}));
}

TEST(DesktopLauncherTest, HandsTheWholePathToTheDesktop)
{
    // The desktop's handler takes the file; the launcher waits for nothing
    // (it starts no viewer of its own).
    UrlCatcher catcher;
    // File URLs go to the catcher instead of the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // The name holds a space, a semicolon and a dollar sign, which a shell would split or expand.
    const QString path = QStringLiteral("/tmp/My Cut; rm -rf $HOME.pdf");
    DesktopLauncher().open_file(path);
    // The handler is removed before the checks, so later tests do not route file URLs to this
    // local object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_EQ(catcher.urls.value(0).toLocalFile(), path) << "the path arrives whole";
}

TEST(DesktopLauncherTest, NothingToOpenItWithIsAReasonTheUserCanActOn)
{
    // The offscreen platform has no desktop services: nothing can open files.
    EXPECT_EQ(failure_of([] { DesktopLauncher().open_file(QStringLiteral("/tmp/Kestrin - Documentation.pdf")); }),
              QStringLiteral("no program to show PDF files is set up"));
}

TEST_F(Conventions, ReportABugOpensTheBuildsAddressOrSaysHowToReport)
{
    build_shown();
    // The bug-report address is set when the project is built, so only one of the two branches
    // runs in a given build.
    if (!bug_report_url().isEmpty()) {
        // A build given an address opens it and says nothing.
        UrlCatcher catcher;
        const QString scheme = QUrl(bug_report_url()).scheme();
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        app->open_bug_report();
        QDesktopServices::unsetUrlHandler(scheme);
        EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(bug_report_url())});
        EXPECT_TRUE(dialogs.calls.empty());
        return;
    }
    // Without one (the default), nothing is opened: the box says where and
    // how to report, and what to attach.
    UrlCatcher catcher;
    // Handlers for every scheme a report address could use catch any attempt to open one, so
    // nothing reaches the real desktop.
    for (const char* scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    app->open_bug_report();
    for (const char* scheme : {"http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{"information", window.get(), "Report a Bug",
                                                        bug_report_advice(QStringLiteral(KESTRIN_PROJECT_VERSION))}}));
    // The advice must name what to attach and the version of this build.
    for (const char* part : {"the EDL", "the bin listing", "version: " KESTRIN_PROJECT_VERSION})
        EXPECT_TRUE(dialogs.calls[0].text.contains(QString::fromLatin1(part))) << part;
}

// ---- A failed preferences save ------------------------------------------------------------

TEST_F(Conventions, FailedPreferencesSaveGivesTheReasonAndTheFile)
{
    build_shown();
    // Invalid JSON in the store makes the save fail.
    write_bytes(prefs_file(), "{ broken json");
    app->show_preferences();
    ASSERT_FALSE(app->prefs_window.isNull());
    app->prefs_window->save_button()->click();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const DialogCall& box = dialogs.calls[0];
    EXPECT_EQ(box.text, QStringLiteral("Failed to save preferences"));
    // The error belongs to the Preferences dialog, not to the main window.
    EXPECT_EQ(box.parent, app->prefs_window.data());
    // The detail shows the file's path with native separators; streaming box prints the whole call
    // on failure.
    EXPECT_TRUE(box.detail.contains(QDir::toNativeSeparators(prefs_file()))) << box;
}

// ---- The window's size at the desktop's default fonts ----------------------------------------

class AtDefaultFontSize : public WindowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        // The copy starts from the font saved when the fixture was built, so only the point size
        // changes.
        QFont font = original_;
        font.setPointSize(GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override
    {
        // The base teardown runs first, so the window is destroyed while the test's font still
        // applies; the saved font is restored afterwards.
        WindowTest::TearDown();
        QApplication::setFont(original_);
    }

    // The member is initialised when the fixture is constructed, before SetUp changes the
    // application font.
    const QFont original_ = QApplication::font();
};

TEST_P(AtDefaultFontSize, WindowKeepsItsSize)
{
    build_shown();
    import_both(cut(), bin());
    QApplication::processEvents();
    // The window must keep exactly 650 by 600 at every font size, after both imports have filled
    // it.
    EXPECT_EQ(window->size(), QSize(650, 600));
    const QSize least = window->minimumSizeHint();
    EXPECT_LE(least.width(), 650);
    EXPECT_LE(least.height(), 600);
    // The list still shows rows, and asks for eight when there is room.
    auto* tree = static_cast<AnalysisTree*>(app->analysis_tree);
    // The tree must show at least three rows, measured with its own font.
    EXPECT_GE(tree->viewport()->height(), 3 * tree->fontMetrics().height());
    // The size hint is larger than the minimum hint, so the tree asks for more rows when there is
    // room.
    EXPECT_GT(tree->sizeHint().height(), tree->minimumSizeHint().height());
}

// Tests are named after their size, such as "9_points".
INSTANTIATE_TEST_SUITE_P(CommonSizes, AtDefaultFontSize, ::testing::Values(9, 10, 11, 12),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return std::to_string(row.param) + "_points";
                         });

} // namespace
} // namespace kestrin::test

#include "test_platform_conventions.moc"
