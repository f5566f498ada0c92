// The file-type filters that the real open dialog is given: "*.*" means
// every file, as on macOS, while Qt's glob would hide names without a full
// stop ("README", a bin exported as "Bin 1").

#include "app/qt_user_dialogs.h"

#include "tests/support/qt_printers.h"
#include "tests/support/row_name.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include <ostream>

namespace kestrin::test {
namespace {

using kestrin::test::PrintTo;

struct FilterCase {
    const char* name;
    QStringList filters;
    QString expected;
};

const FilterCase FILTER_CASES[] = {
    {"edl_dialog", {"EDL files (*.edl)", "All files (*.*)"}, "EDL files (*.edl);;All files (*)"},
    {"bin_dialog", {"Bin listings (*.txt *.tab *.ale *.ALE)", "Text files (*.txt)", "All files (*.*)"},
     "Bin listings (*.txt *.tab *.ale *.ALE);;Text files (*.txt);;All files (*)"},
    {"no_every_file_entry", {"EDL files (*.edl)"}, "EDL files (*.edl)"},
    {"every_file_entry_alone", {"All files (*.*)"}, "All files (*)"},
    // Only a group that is "*.*" alone stands for every file.
    {"star_dot_star_among_other_patterns", {"Mixed (*.edl *.*)"}, "Mixed (*.edl *.*)"},
    {"star_dot_star_inside_a_longer_pattern", {"Backups (*.*.bak)"}, "Backups (*.*.bak)"},
    {"no_filters", {}, ""},
};

class FileDialogFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileDialogFilter, JoinsTheFiltersAndTakesStarDotStarForEveryFile)
{
    EXPECT_EQ(QtUserDialogs::file_dialog_filter(GetParam().filters), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, FileDialogFilter, ::testing::ValuesIn(FILTER_CASES), RowName());

TEST(FileDialogFilterPattern, EveryFileMatchesNamesWithoutAFullStop)
{
    // The pattern the dialog applies to the "All files" entry.
    const QString filter = QtUserDialogs::file_dialog_filter({"All files (*.*)"});
    const QString pattern = filter.section(u'(', 1).chopped(1);
    const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern));
    for (const char* name : {"README", "Bin 1", "cut.edl", ".hidden"})
        EXPECT_TRUE(glob.match(QString::fromLatin1(name)).hasMatch()) << name;
}

/// Answers the next message box that shows with @p answer, as a user
/// would, from @p presser (which must live until the box is answered).
void answer_next_box(QTimer& presser, const std::function<void(QMessageBox*)>& answer)
{
    presser.setInterval(10);
    QObject::connect(&presser, &QTimer::timeout, [&presser, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        presser.stop();
        answer(box);
    });
    presser.start();
}

TEST(GuardingQuestions, ReturnGivesTheSafeAnswer)
{
    // "File Exists" and the generated-EDL question guard against a mistake:
    // Return, pressed out of habit, must neither replace a file nor
    // conform a generated EDL again.
    QtUserDialogs dialogs;
    const std::pair<const char*, std::function<bool()>> questions[] = {
        {"ok_cancel", [&] { return dialogs.ask_ok_cancel(nullptr, QStringLiteral("File Exists"), QStringLiteral("?")); }},
        {"yes_no", [&] {
             return dialogs.ask_yes_no_warning(nullptr, QStringLiteral("Previously Generated EDL Detected"),
                                               QStringLiteral("?"));
         }},
    };
    for (const auto& [name, ask] : questions) {
        SCOPED_TRACE(name);
        QString default_button;
        QTimer presser;
        answer_next_box(presser, [&](QMessageBox* box) {
            if (box->defaultButton() != nullptr)
                default_button = box->defaultButton()->text().remove(u'&');
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_FALSE(ask());
        EXPECT_TRUE(default_button == QStringLiteral("Cancel") || default_button == QStringLiteral("No"))
            << default_button.toStdString();
    }
}

TEST(QuestionWithChoices, EachButtonGivesItsChoiceAndEscapeCancels)
{
    QtUserDialogs dialogs;
    const QStringList choices{QStringLiteral("Export the Whole Cut"), QStringLiteral("Export Without Them")};
    // What answers the box once it shows: a key, or a click on a button by its text.
    const struct {
        const char* what;
        std::function<void(QMessageBox*)> answer;
        int expected;
    } cases[] = {
        {"Return takes the first choice", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, 0},
        {"Escape cancels", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, -1},
        {"the second button",
         [](QMessageBox* box) {
             for (QAbstractButton* button : box->buttons())
                 if (button->text() == QStringLiteral("Export Without Them"))
                     button->click();
         },
         1},
        {"Cancel",
         [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList shown;
        QTimer presser;
        answer_next_box(presser, [&](QMessageBox* box) {
            shown << box->text() << box->informativeText();
            for (QAbstractButton* button : box->buttons())
                shown << button->text().remove(u'&');
            c.answer(box);
        });
        EXPECT_EQ(dialogs.ask_choice(nullptr, QStringLiteral("Updates Passed Over"), QStringLiteral("text"),
                                     QStringLiteral("detail"), choices),
                  c.expected);
        EXPECT_TRUE(shown.size() == 5 && shown[0] == u"text" && shown[1] == u"detail" && shown.contains(choices[0])
                    && shown.contains(choices[1]) && shown.contains(QStringLiteral("Cancel")))
            << shown.join(u'|').toStdString();
    }
}

TEST(WorkInTheBackground, ShowsItsProgressAfterAMomentAndStopsWhenCancelled)
{
    QtUserDialogs dialogs;
    QWidget window;
    window.show();
    std::atomic<bool> cancelled{false};
    QString shown_text;
    QTimer canceller;
    canceller.setInterval(20);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        auto* progress = window.findChild<QProgressDialog*>();
        if (progress == nullptr || !progress->isVisible())
            return;
        canceller.stop();
        shown_text = progress->labelText();
        // As the user cancels: the dialog's button.
        for (QPushButton* button : progress->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Cancel"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    canceller.start();
    int polls = 0;
    // The work runs until it is told to stop, as a scan of a slow share
    // would (or, should the dialog never offer a way, for ten seconds).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    dialogs.run_in_background(
        &window, QStringLiteral("Reading"), [&] { return QStringLiteral("seen %1").arg(++polls); },
        [&] {
            while (!cancelled && std::chrono::steady_clock::now() < give_up)
                std::this_thread::yield();
        },
        [&] { cancelled = true; });
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(shown_text.startsWith(QStringLiteral("seen "))) << shown_text.toStdString();
    EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr) << "the dialog is gone with the work";
}

TEST(WorkInTheBackground, QuickWorkShowsNothingAndItsFailureComesBack)
{
    QtUserDialogs dialogs;
    QWidget window;
    bool shown = false;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* progress = window.findChild<QProgressDialog*>(); progress != nullptr && progress->isVisible())
            shown = true;
    });
    watcher.start();
    EXPECT_THROW(dialogs.run_in_background(
                     &window, QStringLiteral("Reading"), [] { return QString(); },
                     [] { throw std::runtime_error("unreadable"); }, [] {}),
                 std::runtime_error);
    int runs = 0;
    dialogs.run_in_background(&window, QStringLiteral("Reading"), [] { return QString(); }, [&] { ++runs; }, [] {});
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(shown);
}

} // namespace
} // namespace kestrin::test
