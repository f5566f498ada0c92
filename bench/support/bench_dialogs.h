#pragma once

// The dialog seam for the window benchmarks: open dialogs answered from a
// queue, every question answered as given, background work run at once. An
// error box ends the run (it would mean the import failed), as does an open
// dialog with no answer queued when the benchmark says none may come.

#include "app/user_dialogs.h"

#include <deque>
#include <stdexcept>

namespace kestrin::bench {

class BenchDialogs : public UserDialogs {
public:
    /// The answers of the open dialogs, in order.
    std::deque<QString> paths;
    /// Whether an open dialog with no answer queued is a failure (else: cancelled).
    bool paths_expected = false;
    /// The answers to the two questions.
    bool yes_no_answer = false;
    bool ok_cancel_answer = false;

    QString get_open_file_name(QWidget*, const QString&, const QStringList&, const QString&) override
    {
        if (paths.empty()) {
            if (paths_expected)
                throw std::logic_error("an open dialog nobody expected");
            return {};
        }
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
    QString get_save_file_name(QWidget*, const QString&, const QStringList&, const QString&, QString*) override
    {
        return {};
    }
    QString get_existing_directory(QWidget*, const QString&, const QString&) override { return {}; }
    void show_error(QWidget*, const QString&, const QString& text, const QString&) override
    {
        throw std::runtime_error(text.toStdString());
    }
    void show_information(QWidget*, const QString&, const QString&, const QString&) override {}
    bool ask_yes_no_warning(QWidget*, const QString&, const QString&) override { return yes_no_answer; }
    bool ask_ok_cancel(QWidget*, const QString&, const QString&) override { return ok_cancel_answer; }
    /// The answer to a question with choices (-1: Cancel).
    int choice_answer = -1;
    int ask_choice(QWidget*, const QString&, const QString&, const QString&, const QStringList&) override
    {
        return choice_answer;
    }
    bool show_information_with_action(QWidget*, const QString&, const QString&, const QString&,
                                      const QString&) override
    {
        return false;
    }
    void run_in_background(QWidget*, const QString&, const std::function<QString()>&,
                           const std::function<void()>& work, const std::function<void()>&) override
    {
        work();
    }
};

} // namespace kestrin::bench
