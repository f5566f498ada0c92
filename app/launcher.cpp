#include "app/launcher.h"

#include "common/error.h"

#include <QDesktopServices>
#include <QFileInfo>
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

} // namespace kestrin
