#include "app/launcher.h"

#include "common/error.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kestrin {

void DesktopLauncher::open_file(const QString& path)
{
    // A file URL carries the path whole, spaces and all; no shell sees it.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        const QString kind = QFileInfo(path).suffix().toUpper();
        throw KestrinError(kind.isEmpty() ? QStringLiteral("no program to open it is set up")
                                          : QStringLiteral("no program to show %1 files is set up").arg(kind));
    }
}

void DesktopLauncher::show_in_folder(const QString& path)
{
#if defined(Q_OS_MACOS)
    // The Finder reveals the file itself; "open -R" asks it to, detached.
    if (QProcess::startDetached(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), path}))
        return;
#endif
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        throw KestrinError(QStringLiteral("no program to show folders is set up"));
}

} // namespace kestrin
