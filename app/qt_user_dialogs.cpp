#include "app/qt_user_dialogs.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace kestrin {

QString QtUserDialogs::file_dialog_filter(const QStringList& filters)
{
    QStringList adapted;
    adapted.reserve(filters.size());
    for (QString filter : filters)
        adapted.append(filter.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)")));
    return adapted.join(QStringLiteral(";;"));
}

QString QtUserDialogs::get_open_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                                          const QString& start_dir)
{
    return QFileDialog::getOpenFileName(parent, title, start_dir, file_dialog_filter(filters));
}

QString QtUserDialogs::get_save_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                                          const QString& start_path, QString* selected_filter)
{
    // The export asks about an existing file itself, naming the file at the
    // end of a link: the dialog's own question would come twice.
    QString chosen_filter;
    const QString path = QFileDialog::getSaveFileName(parent, title, start_path, file_dialog_filter(filters),
                                                      &chosen_filter, QFileDialog::DontConfirmOverwrite);
    if (selected_filter != nullptr) {
        // Back in the caller's words: "(*)" was "(*.*)".
        const qsizetype index = file_dialog_filter(filters).split(QStringLiteral(";;")).indexOf(chosen_filter);
        *selected_filter = index >= 0 ? filters[index] : chosen_filter;
    }
    return path;
}

QString QtUserDialogs::get_existing_directory(QWidget* parent, const QString& title,
                                              const QString& start_dir)
{
    return QFileDialog::getExistingDirectory(parent, title, start_dir);
}

namespace {

void _show_message(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                   const QString& detail)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

} // namespace

void QtUserDialogs::show_error(QWidget* parent, const QString& title, const QString& text,
                               const QString& detail)
{
    _show_message(QMessageBox::Critical, parent, title, text, detail);
}

void QtUserDialogs::show_information(QWidget* parent, const QString& title, const QString& text,
                                     const QString& detail)
{
    _show_message(QMessageBox::Information, parent, title, text, detail);
}

bool QtUserDialogs::ask_yes_no_warning(QWidget* parent, const QString& title, const QString& text)
{
    // The questions guard against a mistake: Return gives the safe answer.
    return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool QtUserDialogs::ask_ok_cancel(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel)
        == QMessageBox::Ok;
}

int QtUserDialogs::ask_choice(QWidget* parent, const QString& title, const QString& text, const QString& detail,
                              const QStringList& choices)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Cancel, parent);
    box.setInformativeText(detail);
    std::vector<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons.push_back(box.addButton(choice, QMessageBox::AcceptRole));
    if (!buttons.empty())
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? -1 : int(chosen - buttons.begin());
}

bool QtUserDialogs::show_information_with_action(QWidget* parent, const QString& title, const QString& text,
                                                 const QString& detail, const QString& action)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    QPushButton* chosen = box.addButton(action, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == chosen;
}

void QtUserDialogs::run_in_background(QWidget* parent, const QString& title, const std::function<QString()>& status,
                                      const std::function<void()>& work, const std::function<void()>& cancel)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    {
        // Shown only after half a second: a local folder is read before
        // anyone could read the dialog. Modal to the window, so that nothing
        // else starts meanwhile.
        QProgressDialog progress(status(), QStringLiteral("Cancel"), 0, 0, parent);
        progress.setWindowTitle(title);
        progress.setWindowModality(Qt::WindowModal);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        QObject::connect(&progress, &QProgressDialog::canceled, [&] { cancel(); });
        // The dialog's own timing needs steps, which a scan has not: it is
        // shown by a timer of its own.
        QTimer::singleShot(500, &progress, [&progress] { progress.show(); });
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(50);
        bool before_dialog = true;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done || (before_dialog && progress.isVisible()))
                loop.quit();
            progress.setLabelText(status());
        });
        poll.start();
        // Until the dialog shows, the window stays drawn but takes no keys
        // or clicks (a second import must not start inside this one); once
        // it shows, it is modal and its Cancel button takes the clicks.
        if (!done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        before_dialog = false;
        if (!done)
            loop.exec();
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kestrin
