#pragma once

#include "app/user_dialogs.h"

namespace kestrin {

/// @brief The dialog seam as the user meets it: QFileDialog and QMessageBox.
class QtUserDialogs : public UserDialogs {
public:
    QString get_open_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                               const QString& start_dir = QString()) override;
    QString get_save_file_name(QWidget* parent, const QString& title, const QStringList& filters,
                               const QString& start_path, QString* selected_filter = nullptr) override;
    QString get_existing_directory(QWidget* parent, const QString& title,
                                   const QString& start_dir) override;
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

    /// @brief The filter list as QFileDialog takes it. "*.*" stands for every
    /// file (as on macOS); Qt's glob would miss names without a full stop.
    static QString file_dialog_filter(const QStringList& filters);
};

} // namespace kestrin
