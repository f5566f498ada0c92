#include "prefs/preferences_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrin {

PreferencesDialog::PreferencesDialog(QWidget* main_window, bool auto_prompt_secondary, bool whole_cut)
    : QDialog(main_window)
{
    setObjectName(QStringLiteral("prefs_window"));
    setWindowTitle(QStringLiteral("Preferences"));
    setStyleSheet(QStringLiteral("QDialog#prefs_window { background: #f0f0f0; }"));
    setSizeGripEnabled(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* main_frame = new QFrame(this);
    main_frame->setObjectName(QStringLiteral("prefs_main_frame"));
    outer->addWidget(main_frame);
    auto* main_layout = new QVBoxLayout(main_frame);
    main_layout->setContentsMargins(10, 10, 10, 10);
    main_layout->setSpacing(0);

    // Labelled frame with the check boxes; outer spacing 5 above and below.
    auto* import_group = new QGroupBox(QStringLiteral("Import Files"), main_frame);
    import_group->setObjectName(QStringLiteral("prefs_import_group"));
    auto* group_layout = new QVBoxLayout(import_group);
    group_layout->setContentsMargins(10 + 5, 10 + 2, 10 + 5, 10 + 2);
    auto_prompt_check_ = new QCheckBox(
        QStringLiteral("Open second import window automatically after importing the first item"),
        import_group);
    auto_prompt_check_->setObjectName(QStringLiteral("auto_prompt_check"));
    auto_prompt_check_->setChecked(auto_prompt_secondary);
    group_layout->addWidget(auto_prompt_check_, 0, Qt::AlignLeft);
    whole_cut_check_ = new QCheckBox(
        QStringLiteral("Whole cut: keep every line of the EDL and update versions in place"), import_group);
    whole_cut_check_->setObjectName(QStringLiteral("whole_cut_check"));
    whole_cut_check_->setChecked(whole_cut);
    group_layout->addWidget(whole_cut_check_, 0, Qt::AlignLeft);
    main_layout->addSpacing(5);
    main_layout->addWidget(import_group);
    main_layout->addSpacing(5);

    // Button row: a plain frame with an inner frame centred in it.
    auto* button_frame = new QFrame(main_frame);
    button_frame->setObjectName(QStringLiteral("prefs_button_frame"));
    auto* button_row = new QHBoxLayout(button_frame);
    button_row->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QFrame(button_frame);
    auto* inner_layout = new QHBoxLayout(inner);
    inner_layout->setContentsMargins(5, 0, 5, 0);
    save_button_ = new QPushButton(QStringLiteral("Save and Close"), inner);
    save_button_->setObjectName(QStringLiteral("save_button"));
    save_button_->setAutoDefault(false);
    inner_layout->addWidget(save_button_);
    button_row->addStretch(1);
    button_row->addWidget(inner);
    button_row->addStretch(1);
    main_layout->addSpacing(5);
    main_layout->addWidget(button_frame);
    main_layout->addSpacing(5);
    main_layout->addStretch(1);
}

} // namespace kestrin
