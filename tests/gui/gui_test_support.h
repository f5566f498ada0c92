#pragma once

// Shared by the window's tests: a scripted dialog seam that answers from a
// queue and records every call, a launcher that records instead of starting
// a viewer, a fixture that builds the window over temporary folders, and the
// test program's main (QApplication first, then GoogleTest).

#include "app/kestrin_app.h"
#include "app/launcher.h"
#include "app/user_dialogs.h"
#include "common/error.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <variant>
#include <vector>

namespace kestrin::testing {

/// One call of the dialog seam.
struct DialogCall {
    QString kind;  ///< open_file, directory, error, information, yes_no, ok_cancel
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
/// cancel), true or false for the two questions. Message boxes take no answer.
class ScriptedDialogs : public UserDialogs {
public:
    using Answer = std::variant<QString, bool>;

    std::deque<Answer> answers;
    std::vector<DialogCall> calls;
    /// Runs inside every call, after it is recorded (to look at the window
    /// while a dialog "is open").
    std::function<void(const DialogCall&)> on_call;

    void answer(const QString& text) { answers.emplace_back(text); }
    void answer(bool yes) { answers.emplace_back(yes); }

    QString get_open_file_name(QWidget* parent, const QString& title,
                               const QStringList& filters) override
    {
        return take_text({QStringLiteral("open_file"), parent, title,
                          filters.join(QStringLiteral(";;"))});
    }
    QString get_existing_directory(QWidget* parent, const QString& title,
                                   const QString& start_dir) override
    {
        return take_text({QStringLiteral("directory"), parent, title, start_dir});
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
        return take_bool({QStringLiteral("yes_no"), parent, title, text});
    }
    bool ask_ok_cancel(QWidget* parent, const QString& title, const QString& text) override
    {
        return take_bool({QStringLiteral("ok_cancel"), parent, title, text});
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
    QString take_text(DialogCall call)
    {
        QString result;
        if (!answers.empty() && std::holds_alternative<QString>(answers.front())) {
            result = std::get<QString>(answers.front());
            answers.pop_front();
        } else {
            call.answered = false;
        }
        record(call);
        return result;
    }
    bool take_bool(DialogCall call)
    {
        bool result = false;
        if (!answers.empty() && std::holds_alternative<bool>(answers.front())) {
            result = std::get<bool>(answers.front());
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
};

inline QString gui_data(const QString& name)
{
    return QStringLiteral(KESTRIN_TEST_DATA_DIR "/gui/") + name;
}

inline QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void write_bytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

/// Waits until @p window is the application's active window: the window
/// system may call a window active before the application has taken note.
inline bool wait_until_active(QWidget* window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

/// The window over a temporary preferences folder and resource directory.
class WindowTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    std::unique_ptr<QMainWindow> window;
    KestrinApp* app = nullptr; // owned by the window

    QString prefs_base() const { return temp.filePath(QStringLiteral("prefs")); }
    QString prefs_file() const { return temp.filePath(QStringLiteral("prefs/Kestrin/preferences.json")); }
    QString resource_dir() const { return temp.filePath(QStringLiteral("resources")); }
    QString out_dir() const { return temp.filePath(QStringLiteral("out")); }

    /// Builds the window (not shown).
    void build(KestrinAppEnvironment environment = {})
    {
        ASSERT_TRUE(temp.isValid());
        QDir().mkpath(resource_dir());
        QDir().mkpath(out_dir());
        if (!environment.preferences_base)
            environment.preferences_base = prefs_base();
        if (environment.launcher == nullptr)
            environment.launcher = &launcher;
        if (!environment.resources)
            environment.resources = ResourceLocation{resource_dir(), false};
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

} // namespace kestrin::testing

int main(int argc, char** argv)
{
    // Headless always: CTest sets this for the runs, but the build also runs
    // the program once to list its tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Closing a test's window must not post a quit that a later test's
    // event loop would take for its own.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
