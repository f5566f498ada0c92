/*
 * Shows the wait cursor for a scope and takes it down around each dialog. WaitCursor pushes one
 * override cursor onto Qt's stack and pops it again. NormalCursor pops overrides until none is
 * left, counting them, and pushes that many wait cursors back when it ends, so that the pops of
 * any enclosing WaitCursor objects still match. NormalCursorDialogs passes each call on to another
 * UserDialogs, holding a NormalCursor around every modal call; run_in_background goes through with
 * the cursor left as it is.
 */
#include "app/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace kestrin {

WaitCursor::WaitCursor()
{
    // Overrides stack, so nested WaitCursor objects each push one, and each destructor pops only
    // its own.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

NormalCursor::NormalCursor()
{
    // The loop ends only when the stack is empty: with two nested WaitCursor objects alive,
    // lifted_ ends at 2.
    while (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
        ++lifted_;
    }
}

NormalCursor::~NormalCursor()
{
    // Pushes back as many wait cursors as were lifted: with lifted_ at 2 there are two pushes, so
    // the two WaitCursor destructors that run later pop exactly those.
    for (int i = 0; i < lifted_; ++i)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

QString NormalCursorDialogs::get_open_file_name(QWidget* parent, const QString& title,
                                                const QStringList& filters, const QString& start_dir)
{
    // Lives until the inner call has returned, so the normal cursor lasts as long as the dialog is
    // open, and the wait cursor comes back once it closes.
    const NormalCursor normal;
    return inner_.get_open_file_name(parent, title, filters, start_dir);
}

QString NormalCursorDialogs::get_save_file_name(QWidget* parent, const QString& title,
                                                const QStringList& filters, const QString& start_path,
                                                QString* selected_filter)
{
    const NormalCursor normal;
    return inner_.get_save_file_name(parent, title, filters, start_path, selected_filter);
}

QString NormalCursorDialogs::get_existing_directory(QWidget* parent, const QString& title,
                                                    const QString& start_dir)
{
    const NormalCursor normal;
    return inner_.get_existing_directory(parent, title, start_dir);
}

void NormalCursorDialogs::show_error(QWidget* parent, const QString& title, const QString& text,
                                     const QString& detail)
{
    const NormalCursor normal;
    inner_.show_error(parent, title, text, detail);
}

void NormalCursorDialogs::show_information(QWidget* parent, const QString& title, const QString& text,
                                           const QString& detail)
{
    const NormalCursor normal;
    inner_.show_information(parent, title, text, detail);
}

bool NormalCursorDialogs::ask_yes_no_warning(QWidget* parent, const QString& title, const QString& text)
{
    const NormalCursor normal;
    return inner_.ask_yes_no_warning(parent, title, text);
}

bool NormalCursorDialogs::ask_ok_cancel(QWidget* parent, const QString& title, const QString& text)
{
    const NormalCursor normal;
    return inner_.ask_ok_cancel(parent, title, text);
}

int NormalCursorDialogs::ask_choice(QWidget* parent, const QString& title, const QString& text,
                                    const QString& detail, const QStringList& choices)
{
    const NormalCursor normal;
    return inner_.ask_choice(parent, title, text, detail, choices);
}

bool NormalCursorDialogs::show_information_with_action(QWidget* parent, const QString& title, const QString& text,
                                                       const QString& detail, const QString& action)
{
    const NormalCursor normal;
    return inner_.show_information_with_action(parent, title, text, detail, action);
}

void NormalCursorDialogs::run_in_background(QWidget* parent, const QString& title,
                                            const std::function<QString()>& status,
                                            const std::function<void()>& work, const std::function<void()>& cancel)
{
    // The window stays drawn while the work runs: its cursor says it is busy.
    inner_.run_in_background(parent, title, status, work, cancel);
}

} // namespace kestrin
