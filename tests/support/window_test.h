#pragma once

// Shared by the window's tests: a scripted dialog seam that answers from a
// queue and records every call, a launcher that records instead of starting
// a viewer, a fixture that builds the window over temporary folders, and a
// run of the application's event loop that cannot hang. The test programs'
// main (QApplication first, then GoogleTest) is tests/support/test_main.cpp.

#include "app/kestrin_app.h"
#include "app/launcher.h"
#include "app/summary_label.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_gui_printers.h"
#include "tests/support/row_name.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <ostream>
#include <variant>
#include <vector>

namespace kestrin::test {

/// One call of the dialog seam.
struct DialogCall {
    QString kind;  ///< open_file, directory, error, information, yes_no, ok_cancel, choice
    QWidget* parent = nullptr;
    QString title;
    QString text;  ///< message text; the filters joined by ";;"; the start folder
    QString detail = {}; ///< a message box's detail text
    bool answered = true; ///< false when the queue held no answer

    bool operator==(const DialogCall& other) const
    {
        return kind == other.kind && parent == other.parent && title == other.title
            && text == other.text && detail == other.detail;
    }
};

inline std::ostream& operator<<(std::ostream& out, const DialogCall& call)
{
    return out << call.kind.toStdString() << " [" << call.title.toStdString() << "] \""
               << call.text.toStdString() << "\""
               << (call.detail.isEmpty() ? "" : " detail \"" + call.detail.toStdString() + "\"")
               << " parent=" << call.parent
               << (call.answered ? "" : " (unanswered)");
}

/// Answers from a queue, in order: a text for the two file dialogs (empty to
/// cancel), true or false for the two questions, the index of a choice (-1
/// for Cancel) for a question with choices. Message boxes take no answer.
class ScriptedDialogs : public UserDialogs {
public:
    using Answer = std::variant<QString, bool, int>;

    std::deque<Answer> answers;
    std::vector<DialogCall> calls;
    /// Runs inside every call, after it is recorded (to look at the window
    /// while a dialog "is open").
    std::function<void(const DialogCall&)> on_call;

    void answer(const QString& text) { answers.emplace_back(text); }
    void answer(bool yes) { answers.emplace_back(yes); }
    void answer(int choice) { answers.emplace_back(choice); }

    /// The folder the last open-file dialog opened in.
    QString last_start_dir;
    /// The second button of the last information box with one.
    QString action_label;
    /// The next work run in the background is cancelled before it starts.
    bool cancel_next_background = false;

    QString get_open_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                               const QString& start_dir = QString()) override
    {
        last_start_dir = start_dir;
        return take<QString>({QStringLiteral("open_file"), parent, title, filters.join(QStringLiteral(";;"))});
    }
    /// The filter the next save dialog reports as chosen (the first when empty).
    QString save_filter;
    /// The path the last save dialog opened on.
    QString last_save_start;
    QString get_save_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                               const QString& start_path, QString* selected_filter = nullptr) override
    {
        last_save_start = start_path;
        if (selected_filter != nullptr)
            *selected_filter = save_filter.isEmpty() && !filters.isEmpty() ? filters.front() : save_filter;
        return take<QString>({QStringLiteral("save_file"), parent, title, filters.join(QStringLiteral(";;"))});
    }
    QString get_existing_directory(QWidget* parent, const QString& title,
                                   const QString& start_dir) override
    {
        return take<QString>({QStringLiteral("directory"), parent, title, start_dir});
    }
    void show_error(QWidget* parent, const QString& title, const QString& text,
                    const QString& detail = QString()) override
    {
        record({QStringLiteral("error"), parent, title, text, detail});
    }
    void show_information(QWidget* parent, const QString& title, const QString& text,
                          const QString& detail = QString()) override
    {
        record({QStringLiteral("information"), parent, title, text, detail});
    }
    bool ask_yes_no_warning(QWidget* parent, const QString& title, const QString& text) override
    {
        return take<bool>({QStringLiteral("yes_no"), parent, title, text});
    }
    bool ask_ok_cancel(QWidget* parent, const QString& title, const QString& text) override
    {
        return take<bool>({QStringLiteral("ok_cancel"), parent, title, text});
    }
    /// The choices of the last question with choices.
    QStringList last_choices;
    /// Unanswered, it is cancelled, as the close control cancels it.
    int ask_choice(QWidget* parent, const QString& title, const QString& text, const QString& detail,
                   const QStringList& choices) override
    {
        last_choices = choices;
        DialogCall call{QStringLiteral("choice"), parent, title, text, detail};
        if (answers.empty() || !std::holds_alternative<int>(answers.front())) {
            call.answered = false;
            record(call);
            return -1;
        }
        return take<int>(call);
    }
    /// Answered like a question: true chooses the action.
    bool show_information_with_action(QWidget* parent, const QString& title, const QString& text,
                                      const QString& detail, const QString& action) override
    {
        DialogCall call{QStringLiteral("information"), parent, title, text, detail};
        action_label = action;
        // Unanswered, it is OK: the box closed as most users close it.
        if (answers.empty() || !std::holds_alternative<bool>(answers.front())) {
            record(call);
            return false;
        }
        return take<bool>(call);
    }
    /// Runs the work at once, on this thread; cancels it first when
    /// cancel_next_background says so.
    void run_in_background(QWidget* parent, const QString& title, const std::function<QString()>& status,
                           const std::function<void()>& work, const std::function<void()>& cancel) override
    {
        record({QStringLiteral("progress"), parent, title, status()});
        if (std::exchange(cancel_next_background, false))
            cancel();
        work();
    }

    /// The calls of one kind, in order.
    std::vector<DialogCall> of_kind(const QString& kind) const
    {
        std::vector<DialogCall> found;
        for (const DialogCall& call : calls)
            if (call.kind == kind)
                found.push_back(call);
        return found;
    }

private:
    void record(DialogCall call)
    {
        calls.push_back(call);
        if (on_call)
            on_call(calls.back());
    }
    /// Takes the next answer when it is a @p Answer; records the call as
    /// unanswered (and gives a default) otherwise.
    template <typename Answer>
    Answer take(DialogCall call)
    {
        Answer result{};
        if (!answers.empty() && std::holds_alternative<Answer>(answers.front())) {
            result = std::get<Answer>(answers.front());
            answers.pop_front();
        } else {
            call.answered = false;
        }
        record(call);
        return result;
    }
};

/// Records the files it was asked to open; throws when told to.
class RecordingLauncher : public Launcher {
public:
    QStringList opened;
    QString failure; ///< thrown as a KestrinError when not empty

    void open_file(const QString& path) override
    {
        if (!failure.isEmpty())
            throw KestrinError(failure);
        opened.append(path);
    }
    QStringList shown_in_folder;
    void show_in_folder(const QString& path) override
    {
        if (!failure.isEmpty())
            throw KestrinError(failure);
        shown_in_folder.append(path);
    }
};

inline QString gui_data(const QString& name)
{
    return QStringLiteral(KESTRIN_TEST_DATA_DIR "/gui/") + name;
}

/// @brief The start of the error box's message when a read of the EDL (or,
/// with @p edl false, of the bin) fails; the reader's own message follows.
inline QString read_failure_prefix(bool edl)
{
    return edl ? QStringLiteral("Error parsing EDL file: ") : QStringLiteral("Error parsing bin file: ");
}

/// @brief Checks that @p box is the error box of a failed read of the EDL (or
/// of the bin), whatever the reader's own message.
inline void expect_read_failure_box(const DialogCall& box, bool edl)
{
    EXPECT_EQ(box.kind, QStringLiteral("error"));
    EXPECT_EQ(box.title, QStringLiteral("Error"));
    EXPECT_TRUE(box.text.startsWith(read_failure_prefix(edl))) << box;
}

/// What a menu shows of @p text: the "&" before a mnemonic left out, and
/// "&&" as the "&" it stands for.
inline QString shown_text(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

/// The texts of the entries of @p menu (or a menu bar) as it shows them,
/// "---" for a separator.
inline QStringList shown_entries(const QWidget* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : shown_text(action->text()));
    return texts;
}

/// Waits until @p window is the application's active window: the window
/// system may call a window active before the application has taken note.
inline bool wait_until_active(QWidget* window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

/// Runs the application's event loop with @p action as its first step, until
/// something tells it to exit; the exit code, or 99 when nothing ended it
/// within five seconds. (The application's own loop, since it starts afresh
/// after an earlier exit.)
inline int exit_code_after(const std::function<void()>& action)
{
    QTimer::singleShot(0, qApp, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    return QCoreApplication::exec();
}

/// The window over a temporary preferences folder and resource directory.
class WindowTest : public TemporaryFolderTest {
protected:
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    std::unique_ptr<QMainWindow> window;
    KestrinApp* app = nullptr; // owned by the window

    QString prefs_base() const { return path(QStringLiteral("prefs")); }
    QString prefs_file() const { return path(QStringLiteral("prefs/Kestrin/preferences.json")); }
    QString resource_dir() const { return path(QStringLiteral("resources")); }
    QString state_base() const { return path(QStringLiteral("state")); }
    QString out_dir() const { return path(QStringLiteral("out")); }

    /// The cut and the bin that most window tests import, and where the
    /// export of that cut into out_dir() goes.
    QString cut() const { return gui_data(QStringLiteral("cut.edl")); }
    QString bin() const { return gui_data(QStringLiteral("bin.txt")); }
    QString output() const { return out_dir() + QStringLiteral("/cut_matched.edl"); }

    /// Builds the window (not shown).
    void build(KestrinAppEnvironment environment = {})
    {
        ASSERT_TRUE(dir_.isValid());
        QDir().mkpath(resource_dir());
        QDir().mkpath(out_dir());
        if (!environment.preferences_base)
            environment.preferences_base = prefs_base();
        if (environment.launcher == nullptr)
            environment.launcher = &launcher;
        if (!environment.resources)
            environment.resources = ResourceLocation{resource_dir(), false};
        if (!environment.state_base)
            environment.state_base = state_base();
        window = std::make_unique<QMainWindow>();
        app = new KestrinApp(window.get(), dialogs, environment);
    }

    /// Builds the window, shows it and waits until it is the active window.
    void build_shown(KestrinAppEnvironment environment = {})
    {
        build(std::move(environment));
        window->show();
        ASSERT_TRUE(wait_until_active(window.get()));
    }

    void TearDown() override
    {
        // Every dialog the test did not script shows up here.
        for (const DialogCall& call : dialogs.calls)
            EXPECT_TRUE(call.answered) << "unexpected dialog: " << call;
        EXPECT_TRUE(dialogs.answers.empty()) << dialogs.answers.size() << " answers left unused";
        window.reset();
        QApplication::processEvents();
    }

    /// Imports the EDL and the bin through the dialogs, in this order.
    void import_both(const QString& edl, const QString& bin)
    {
        dialogs.answer(edl);
        app->select_edl_file();
        dialogs.answer(bin);
        app->select_bin_file();
    }
};

} // namespace kestrin::test

