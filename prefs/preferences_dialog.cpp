/*
 * Builds the preferences dialog: two titled groups, each holding one check box set from a
 * constructor argument, then a centred "Save and Close" button. The two check boxes and the button
 * are kept in auto_prompt_check_, whole_cut_check_ and save_button_; the constructor itself
 * connects no signals. Every widget has a parent frame, so Qt deletes them all with the dialog.
 */
#include "prefs/preferences_dialog.h"

#include "conform/conform.h"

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
    // The selector names the object name set just above, so only the dialog itself gets the grey
    // background, not its child widgets.
    setStyleSheet(QStringLiteral("QDialog#prefs_window { background: #f0f0f0; }"));
    setSizeGripEnabled(false);

    auto* outer = new QVBoxLayout(this);
    // Zero margins let main_frame fill the dialog; the 10-pixel border comes from main_layout
    // instead.
    outer->setContentsMargins(0, 0, 0, 0);

    auto* main_frame = new QFrame(this);
    main_frame->setObjectName(QStringLiteral("prefs_main_frame"));
    outer->addWidget(main_frame);
    auto* main_layout = new QVBoxLayout(main_frame);
    main_layout->setContentsMargins(10, 10, 10, 10);
    // With spacing 0, gaps come only from the addSpacing(5) calls, so two adjacent groups end up
    // 10 apart (5 after one, 5 before the next).
    main_layout->setSpacing(0);

    // A labelled frame with one check box; outer spacing 5 above and below.
    const auto add_group = [main_frame, main_layout](const QString& title, const QString& name,
                                                     const QString& text, const QString& check_name, bool on) {
        auto* group = new QGroupBox(title, main_frame);
        group->setObjectName(name);
        auto* group_layout = new QVBoxLayout(group);
        // The frame's 10 plus 5 sideways and 2 vertically gives 15 left and right, 12 top and
        // bottom.
        group_layout->setContentsMargins(10 + 5, 10 + 2, 10 + 5, 10 + 2);
        auto* check = new QCheckBox(text, group);
        check->setObjectName(check_name);
        check->setChecked(on);
        group_layout->addWidget(check, 0, Qt::AlignLeft);
        main_layout->addSpacing(5);
        main_layout->addWidget(group);
        main_layout->addSpacing(5);
        return check;
    };
    auto_prompt_check_ = add_group(
        QStringLiteral("Import Files"), QStringLiteral("prefs_import_group"),
        QStringLiteral("Open second import window automatically after importing the first item"),
        QStringLiteral("auto_prompt_check"), auto_prompt_secondary);
    // The whole cut decides what is exported, as the main window's export
    // area, where it stands too, shows.
    whole_cut_check_ = add_group(QStringLiteral("Export Files"), QStringLiteral("prefs_export_group"),
                                 QString::fromUtf16(conform_text::WHOLE_CUT_OPTION),
                                 QStringLiteral("whole_cut_check"), whole_cut);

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
    // Not auto-default, so focusing the button does not make it the dialog's default button.
    save_button_->setAutoDefault(false);
    inner_layout->addWidget(save_button_);
    // Equal stretches on both sides keep the inner frame centred at any dialog width.
    button_row->addStretch(1);
    button_row->addWidget(inner);
    button_row->addStretch(1);
    main_layout->addSpacing(5);
    main_layout->addWidget(button_frame);
    main_layout->addSpacing(5);
    // The final stretch takes any extra height, keeping the groups and button at the top.
    main_layout->addStretch(1);
}

} // namespace kestrin
