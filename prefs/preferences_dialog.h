#pragma once

// The Preferences dialog: a check box for the automatic second import under
// "Import Files", one for the whole-cut conform under "Export Files", and a
// "Save and Close" button. It only shows; the application binds the check
// boxes to its live values and the button to its save operation.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace kestrin {

class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int WIDTH = 520;
    /// Taller than the one labelled frame of the import needed, by the
    /// export's below it.
    static constexpr int HEIGHT = 215;

    /// @brief Builds the content; the caller sizes, places and opens it.
    /// @param auto_prompt_secondary the live value the first check box starts with.
    /// @param whole_cut the live value the second check box starts with.
    PreferencesDialog(QWidget* main_window, bool auto_prompt_secondary, bool whole_cut = false);

    QCheckBox* auto_prompt_check() const noexcept { return auto_prompt_check_; }
    QCheckBox* whole_cut_check() const noexcept { return whole_cut_check_; }
    QPushButton* save_button() const noexcept { return save_button_; }

private:
    QCheckBox* auto_prompt_check_ = nullptr;
    QCheckBox* whole_cut_check_ = nullptr;
    QPushButton* save_button_ = nullptr;
};

} // namespace kestrin
