// KestrinApp: the About box, the manual and the bug-report form.

#include "app/kestrin_app.h"

#include "app/about_box.h"
#include "app/empty_window_title.h"
#include "app/launcher.h"
#include "app/user_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QUrl>

#include <memory>

namespace kestrin {

QString bug_report_url()
{
    return QStringLiteral(BUG_REPORT_URL);
}

QString bug_report_advice(const QString& version)
{
    return QStringLiteral(
               "This copy of Kestrin has no bug-report form. Please report the problem to whoever "
               "gave you Kestrin (the maintainer of its package, or your facility's support), and "
               "attach:\n"
               "\u2022 the EDL you imported,\n"
               "\u2022 the bin listing (the tab-delimited text file),\n"
               "\u2022 Kestrin's version: %1,\n"
               "and say what the table showed and what you expected.")
        .arg(version);
}

void KestrinApp::show_about()
{
    try {
        // Read afresh at every opening; a property list that cannot be read
        // ends here, before any window is built.
        const QString version = read_version(resources_);
        auto box = std::make_unique<AboutBox>(root, version, resources_.directory);
        box->setAttribute(Qt::WA_DeleteOnClose);
        _center_window_on_parent(box.get(), AboutBox::WIDTH, AboutBox::HEIGHT);
        box->setWindowModality(Qt::ApplicationModal);
        _install_application_shortcuts(box.get(), Qt::WindowShortcut);
        AboutBox* shown = box.release(); // owned by the main window from here on
        keep_window_title_empty(shown);
        shown->show();
        shown->activateWindow();
        shown->setFocus();
    } catch (const std::exception&) {
        dialogs_.show_information(root, QStringLiteral("About Kestrin"),
                                  QStringLiteral("Kestrin\nIntelligent EDL version matching tool."), ABOUT_LICENCE);
    }
}

void KestrinApp::open_documentation()
{
    const QString path =
        QDir(resources_.directory).filePath(QStringLiteral("Kestrin - Documentation.pdf"));
    try {
        if (!QFileInfo::exists(path)) {
            dialogs_.show_error(root, QStringLiteral("Error"),
                                QStringLiteral("Documentation file not found"));
            return;
        }
        // Handed over; the window never waits for the viewer.
        launcher_->open_file(path);
    } catch (const std::exception& failure) {
        // The manual's full path, so that the user can open it themselves.
        dialogs_.show_error(root, QStringLiteral("Error"),
                            QStringLiteral("Could not open documentation: ") + message_of(failure),
                            QStringLiteral("The manual is at:\n") + QDir::toNativeSeparators(path));
    }
}

void KestrinApp::open_bug_report()
{
    const QString url = bug_report_url();
    if (url.isEmpty()) {
        // No address was given to this build: say where and how to report
        // rather than open one that leads nowhere.
        QString version = QStringLiteral("Unknown");
        try {
            version = read_version(resources_);
        } catch (const std::exception&) {
        }
        dialogs_.show_information(root, QStringLiteral("Report a Bug"), bug_report_advice(version));
        return;
    }
    // The browser's outcome is not examined: nothing is shown either way.
    QDesktopServices::openUrl(QUrl(url));
}

} // namespace kestrin
