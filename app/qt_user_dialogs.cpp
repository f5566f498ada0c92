#include "app/qt_user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace kestrin {

QString QtUserDialogs::file_dialog_filter(const QStringList& filters)
{
    QStringList adapted;
    adapted.reserve(filters.size());
    for (QString filter : filters)
        adapted.append(filter.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)")));
    return adapted.join(QStringLiteral(";;"));
}

QString QtUserDialogs::get_open_file_name(QWidget* parent, const QString& title,
                                          const QStringList& filters)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), file_dialog_filter(filters));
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

} // namespace kestrin
