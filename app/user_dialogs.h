#pragma once

// The dialog seam: every modal interaction of the application goes through
// this interface. The application passes QtUserDialogs; tests pass a scripted
// implementation that answers from a queue and records every call.

#include <QString>
#include <QStringList>

class QWidget;

namespace kestrin {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    /// @brief Open-file dialog. @p filters are "Label (*.ext)" entries, in order.
    /// @return the chosen path, or the empty text when cancelled.
    virtual QString get_open_file_name(QWidget* parent, const QString& title,
                                       const QStringList& filters) = 0;

    /// @brief Choose-directory dialog opening in @p start_dir; empty when cancelled.
    virtual QString get_existing_directory(QWidget* parent, const QString& title,
                                           const QString& start_dir) = 0;

    /// @brief Error message box (critical icon, OK). @p detail, when not
    /// empty, stands below the text in smaller type (the reason, a path).
    virtual void show_error(QWidget* parent, const QString& title, const QString& text,
                            const QString& detail = QString()) = 0;

    /// @brief Information message box (OK), with @p detail as for show_error.
    virtual void show_information(QWidget* parent, const QString& title, const QString& text,
                                  const QString& detail = QString()) = 0;

    /// @brief Yes/No question with the warning icon; true only for Yes.
    virtual bool ask_yes_no_warning(QWidget* parent, const QString& title, const QString& text) = 0;

    /// @brief OK/Cancel question; true only for OK.
    virtual bool ask_ok_cancel(QWidget* parent, const QString& title, const QString& text) = 0;
};

} // namespace kestrin
