#pragma once

// The Preferences dialog: one check box for the automatic second import and a
// "Save and Close" button. It only shows; the application binds the check box
// to its live value and the button to its save operation.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace kestrin {

class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int WIDTH = 520;
    static constexpr int HEIGHT = 150;

    /// @brief Builds the content; the caller sizes, places and opens it.
    /// @param auto_prompt_secondary the live value the check box starts with.
    PreferencesDialog(QWidget* main_window, bool auto_prompt_secondary);

    QCheckBox* auto_prompt_check() const noexcept { return auto_prompt_check_; }
    QPushButton* save_button() const noexcept { return save_button_; }

private:
    QCheckBox* auto_prompt_check_ = nullptr;
    QPushButton* save_button_ = nullptr;
};

} // namespace kestrin
