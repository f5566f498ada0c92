// The file-type filters that the real open dialog is given: "*.*" means
// every file, as on macOS, while Qt's glob would hide names without a full
// stop ("README", a bin exported as "Bin 1").

#include "app/qt_user_dialogs.h"

#include "tests/support/qt_printers.h"
#include "tests/support/row_name.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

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
        presser.setInterval(10);
        QObject::connect(&presser, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            presser.stop();
            if (box->defaultButton() != nullptr)
                default_button = box->defaultButton()->text().remove(u'&');
            QTest::keyClick(box, Qt::Key_Return);
        });
        presser.start();
        EXPECT_FALSE(ask());
        EXPECT_TRUE(default_button == QStringLiteral("Cancel") || default_button == QStringLiteral("No"))
            << default_button.toStdString();
    }
}

} // namespace
} // namespace kestrin::test
