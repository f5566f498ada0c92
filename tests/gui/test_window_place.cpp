// The main window's size and place: the list takes every pixel the window
// gains, on the screens editors use (registered in tests.cmake at 1024x700
// and 1280x800, at 96 and 120 dpi, offscreen and under a window manager);
// where the window stood comes back at the next start, on a screen that
// exists.

#include "tests/support/window_test.h"

#include "analysis/analysis_model.h"
#include "analysis/analysis_tree.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>

#include <sys/stat.h>

namespace kestrin::test {
namespace {

// ---- Where a stored place goes --------------------------------------------------------

TEST(PlacedOnScreens, StaysOnItsScreenOrMovesOntoThePrimaryOne)
{
    const QRect primary(0, 0, 1024, 668);      // a panel below
    const QRect second(1024, 0, 1280, 800);    // to its right
    const struct {
        const char* name;
        QRect saved;
        QList<QRect> areas;
        QRect expected;
    } cases[] = {
        {"inside the primary screen", {100, 50, 650, 600}, {primary, second}, {100, 50, 650, 600}},
        {"inside the second screen", {1300, 100, 800, 600}, {primary, second}, {1300, 100, 800, 600}},
        {"over both, mostly the second", {900, 100, 650, 600}, {primary, second}, {1024, 100, 650, 600}},
        {"partly below the primary's panel", {100, 300, 650, 600}, {primary, second}, {100, 68, 650, 600}},
        {"the second screen is gone", {1300, 100, 800, 600}, {primary}, {112, 34, 800, 600}},
        {"far off every screen", {-5000, -5000, 650, 600}, {primary, second}, {187, 34, 650, 600}},
        {"larger than its screen now", {0, 0, 1600, 1000}, {primary}, {0, 0, 1024, 668}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placed_on_screens(c.saved, c.areas), c.expected);
    }
}

// ---- The list at the editors' screen sizes ---------------------------------------------

/// An EDL of @p events events, one row each.
QByteArray long_cut(int events)
{
    QByteArray text = "TITLE: LONG CUT\nFCM: NON-DROP FRAME\n";
    for (int event = 1; event <= events; ++event) {
        text += QStringLiteral("%1  A%2 V     C        00:00:00:00 00:00:01:00 01:00:%3:00 01:00:%4:00\n"
                               "* FROM CLIP NAME: SH%2_COMP_v001\n")
                    .arg(event, 3, 10, QLatin1Char('0'))
                    .arg(event, 3, 10, QLatin1Char('0'))
                    .arg(event % 60, 2, 10, QLatin1Char('0'))
                    .arg((event + 1) % 60, 2, 10, QLatin1Char('0'))
                    .toLatin1();
    }
    return text;
}

/// The rows the list shows whole.
int whole_rows(const AnalysisTree* tree)
{
    const int row = tree->sizeHintForRow(0);
    return row > 0 ? tree->viewport()->height() / row : 0;
}

/// The least rows a maximised window shows, by screen and dpi: all that the
/// window's height leaves once the other sections, at their own height, and
/// a window manager's title bar have theirs (measured: one row more offscreen,
/// where there is no title bar). A screen not listed is no editor's size this
/// test holds the window to.
struct ScreenCase {
    QSize screen;
    int dpi;
    int maximised_rows;
};

const ScreenCase SCREEN_CASES[] = {
    {{1024, 700}, 96, 15},
    {{1024, 700}, 120, 5},
    {{1280, 800}, 96, 22},
    {{1280, 800}, 120, 11},
};

using WindowSize = WindowTest;

TEST_F(WindowSize, TheListTakesEveryPixelTheWindowGains)
{
    // The screen's own pixels and dots per inch: a scale of 1.25 (120 dpi
    // on X11) lays the window out in 96-dpi pixels on a smaller screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    const int dpi = qRound(screen->logicalDotsPerInchY() * screen->devicePixelRatio());
    const ScreenCase* expected = nullptr;
    for (const ScreenCase& c : SCREEN_CASES)
        if (c.screen == size && c.dpi == dpi)
            expected = &c;
    if (expected == nullptr)
        GTEST_SKIP() << "a screen of " << size.width() << "x" << size.height() << " at " << dpi << " dpi";

    build_shown();
    app->import_edl(write(QStringLiteral("long.edl"), long_cut(80)), false);
    ASSERT_EQ(app->analysis_model->rowCount(), 80);
    const QRect available = screen->availableGeometry();
    // The least size never grows past the default or the screen.
    const QSize least = window->minimumSizeHint();
    EXPECT_LE(least.width(), std::min(KestrinApp::WIDTH, available.width()));
    EXPECT_LE(least.height(), std::min(KestrinApp::HEIGHT, available.height()));

    QApplication::processEvents();
    const auto* tree = app->analysis_tree;
    const auto* file_frame = window->findChild<QGroupBox*>(QStringLiteral("file_frame"));
    const auto* export_frame = window->findChild<QGroupBox*>(QStringLiteral("export_frame"));
    const int window_height = window->height();
    const int list_height = tree->viewport()->height();
    const int file_height = file_frame->height();
    const int export_height = export_frame->height();

    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
    // A window manager frames and sizes it a moment later, maybe in steps,
    // and later still on a loaded machine: wait until its size has held for
    // 300 ms with the list grown.
    QSize last = window->size();
    QElapsedTimer held;
    held.start();
    QTest::qWaitFor(
        [&] {
            if (window->size() != last || tree->viewport()->height() <= list_height) {
                last = window->size();
                held.restart();
            }
            return held.elapsed() >= 300;
        },
        5000);
    const int gained = window->height() - window_height;
    EXPECT_EQ(tree->viewport()->height() - list_height, gained) << "every pixel goes to the list";
    EXPECT_EQ(file_frame->height(), file_height);
    EXPECT_EQ(export_frame->height(), export_height);
    EXPECT_GE(whole_rows(tree), expected->maximised_rows)
        << "rows of " << tree->sizeHintForRow(0) << " px in " << tree->viewport()->height() << " px; the window "
        << window->width() << "x" << window->height();
}

// ---- The place kept between runs ---------------------------------------------------------

class WindowPlaceKept : public WindowTest {
protected:
    QString place_file() const { return state_base() + QStringLiteral("/Kestrin/window.json"); }

    /// The screen's available area, and a place in it for a window of about
    /// the default size that leaves room for a title bar above it.
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QRect a_place(int left, int top, QSize size)
    {
        const QRect area = available();
        return {area.left() + left, area.top() + top + 30,
                std::min(size.width(), area.width() - left - 10), std::min(size.height(), area.height() - top - 40)};
    }

    /// The size a window opens at with nothing stored.
    QSize first_size()
    {
        build_shown();
        const QSize size = window->size();
        window.reset();
        return size;
    }

    /// Builds and shows the window, runs @p change on it, and ends the run
    /// as Exit does; then builds the window of the next start.
    void run_then_start_again(const std::function<void()>& change)
    {
        build_shown();
        change();
        QApplication::processEvents();
        ASSERT_EQ(exit_code_after([this] { window->findChild<QPushButton*>(QStringLiteral("exit_button"))->click(); }),
                  0);
        window.reset();
        build_shown();
    }
};

TEST_F(WindowPlaceKept, SizeAndPlaceComeBackAtTheNextStart)
{
    const QRect moved = a_place(40, 0, {700, 620});
    run_then_start_again([&] { window->setGeometry(moved); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == moved; }))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
        << window->height();
    EXPECT_FALSE(window->isMaximized());
}

TEST_F(WindowPlaceKept, AMaximisedWindowComesBackMaximisedWithItsOwnSizeUnderneath)
{
    const QRect normal = a_place(20, 0, {660, 610});
    run_then_start_again([&] {
        window->setGeometry(normal);
        QApplication::processEvents();
        window->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
    // Quit maximised again: the size underneath is what is kept.
    ASSERT_EQ(exit_code_after([this] { window->findChild<QPushButton*>(QStringLiteral("exit_button"))->click(); }), 0);
    EXPECT_EQ(WindowPlaceStore(QFileInfo(place_file()).absolutePath()).read(), (WindowPlace{normal, true}));
    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == normal.size(); }))
        << window->width() << "x" << window->height();
}

TEST_F(WindowPlaceKept, APlaceOnAScreenThatIsGoneMovesOntoThePrimaryScreen)
{
    // As a laptop taken away from the monitor it stood on.
    const QSize size = a_place(0, 0, {700, 600}).size();
    write_bytes(place_file(), QStringLiteral(R"({"x": 9000, "y": 4000, "width": %1, "height": %2})")
                                  .arg(size.width())
                                  .arg(size.height())
                                  .toLatin1());
    build_shown();
    EXPECT_TRUE(QTest::qWaitFor([&] { return available().contains(window->frameGeometry()); }))
        << window->frameGeometry().x() << "," << window->frameGeometry().y();
    EXPECT_EQ(window->size(), size);
}

TEST_F(WindowPlaceKept, ASecondScreenThatIsThereKeepsTheWindow)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "one screen";
    const QRect second = screens[1]->availableGeometry();
    const QRect saved(second.left() + 100, second.top() + 60, 700, 600);
    write_bytes(place_file(), QStringLiteral(R"({"x": %1, "y": %2, "width": 700, "height": 600})")
                                  .arg(saved.x())
                                  .arg(saved.y())
                                  .toLatin1());
    build_shown();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == saved; }))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
        << window->height() << " on " << window->screen()->name().toStdString();
    EXPECT_EQ(window->screen(), screens[1]);
}

TEST_F(WindowPlaceKept, WhatIsNoPlaceOpensTheWindowCentred)
{
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"not JSON", "{ x: 1"},
        {"no size", R"({"x": 10, "y": 10})"},
        {"an empty size", R"({"x": 10, "y": 10, "width": 0, "height": 600})"},
        {"a text for a number", R"({"x": "10", "y": 10, "width": 700, "height": 600})"},
        {"no window's size", R"({"x": 10, "y": 10, "width": 700, "height": 99999999})"},
        {"a list", R"([10, 10, 700, 600])"},
    };
    const QSize first = first_size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(place_file(), c.text);
        build_shown();
        EXPECT_EQ(window->size(), first);
        EXPECT_TRUE(dialogs.calls.empty()) << "a convenience lost says nothing";
        window.reset();
    }
}

TEST_F(WindowPlaceKept, ANamedPipeAtItsNameIsLeftAloneAndNeverWaitedOn)
{
    const QSize first = first_size();
    QDir().mkpath(QFileInfo(place_file()).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(place_file()).constData(), 0600), 0);
    run_then_start_again([this] { window->resize(window->size() - QSize(20, 20)); });
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(place_file()).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(window->size(), first);
}

TEST_F(WindowPlaceKept, TheFileALinkLeadsToIsNeverWritten)
{
    const QString users = write(QStringLiteral("users.json"), "mine\n");
    QDir().mkpath(QFileInfo(place_file()).absolutePath());
    ASSERT_TRUE(QFile::link(users, place_file()));
    run_then_start_again([] {});
    EXPECT_EQ(read_bytes(users), QByteArray("mine\n"));
    EXPECT_FALSE(QFileInfo(place_file()).isSymLink()) << "the place is kept in a file of its own";
    EXPECT_TRUE(read_bytes(place_file()).contains("\"width\""));
}

} // namespace
} // namespace kestrin::test
