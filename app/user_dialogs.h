#pragma once

// The dialog seam: every modal interaction of the application goes through
// this interface. The application passes QtUserDialogs; tests pass a scripted
// implementation that answers from a queue and records every call.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kestrin {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    /// @brief Open-file dialog. @p filters are "Label (*.ext)" entries, in
    /// order; it opens in @p start_dir (the platform's choice when empty).
    /// @return the chosen path, or the empty text when cancelled.
    virtual QString get_open_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                                       const QString& start_dir = QString()) = 0;

    /// @brief Save-file dialog. @p filters are "Label (*.ext)" entries, in
    /// order; it opens on @p start_path (a folder, or a folder and a name).
    /// It asks nothing about an existing file: the caller does. When
    /// @p selected_filter is given, it receives the filter the user chose.
    /// @return the chosen path, or the empty text when cancelled.
    virtual QString get_save_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                                       const QString& start_path, QString* selected_filter = nullptr) = 0;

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

    /// @brief A question with a button for each of @p choices, in order, and
    /// Cancel; the first choice is the default. @p detail as for show_error.
    /// @return the index of the choice, or -1 for Cancel (and the close control).
    virtual int ask_choice(QWidget* parent, const QString& title, const QString& text, const QString& detail,
                           const QStringList& choices) = 0;

    /// @brief Information message box with a second button, @p action,
    /// beside OK; true when the user chose it.
    virtual bool show_information_with_action(QWidget* parent, const QString& title, const QString& text,
                                              const QString& detail, const QString& action) = 0;

    /// @brief Runs @p work off the window's thread while the window stays
    /// drawn; from half a second on, a progress dialog titled @p title shows
    /// what @p status says (asked now and then) and a Cancel button, which
    /// calls @p cancel (the work then has to end soon). Returns when the
    /// work has ended; a failure of the work is thrown here.
    virtual void run_in_background(QWidget* parent, const QString& title, const std::function<QString()>& status,
                                   const std::function<void()>& work, const std::function<void()>& cancel) = 0;
};

} // namespace kestrin
