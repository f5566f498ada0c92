#pragma once

// The wait cursor while the window reads, matches or writes, and never over
// a dialog: a dialog that opens in the middle of the work shows the normal
// cursor and puts the wait cursor back when it closes.

#include "app/user_dialogs.h"

namespace kestrin {

/// @brief Shows the wait cursor for as long as it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// @brief Takes every wait cursor down for as long as it lives, and puts the
/// same number back afterwards.
class NormalCursor {
public:
    NormalCursor();
    ~NormalCursor();
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;

private:
    int lifted_ = 0;
};

/// @brief The dialog seam with the normal cursor over every dialog; each call
/// goes on to @p inner unchanged.
class NormalCursorDialogs : public UserDialogs {
public:
    explicit NormalCursorDialogs(UserDialogs& inner) : inner_(inner) {}

    QString get_open_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                               const QString& start_dir = QString()) override;
    QString get_save_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                               const QString& start_path, QString* selected_filter = nullptr) override;
    QString get_existing_directory(QWidget* parent, const QString& title, const QString& start_dir) override;
    void show_error(QWidget* parent, const QString& title, const QString& text,
                    const QString& detail = QString()) override;
    void show_information(QWidget* parent, const QString& title, const QString& text,
                          const QString& detail = QString()) override;
    bool ask_yes_no_warning(QWidget* parent, const QString& title, const QString& text) override;
    bool ask_ok_cancel(QWidget* parent, const QString& title, const QString& text) override;
    int ask_choice(QWidget* parent, const QString& title, const QString& text, const QString& detail,
                   const QStringList& choices) override;
    bool show_information_with_action(QWidget* parent, const QString& title, const QString& text,
                                      const QString& detail, const QString& action) override;
    void run_in_background(QWidget* parent, const QString& title, const std::function<QString()>& status,
                           const std::function<void()>& work, const std::function<void()>& cancel) override;

private:
    UserDialogs& inner_;
};

} // namespace kestrin
