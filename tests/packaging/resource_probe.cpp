// Copied beside an installed program, reports what the program would find
// from there: its resource directory, the version it states, the About box's
// icon and the manual. The lookup is the one the application makes at start.

#include "app/icon_scaling.h"
#include "app/resources.h"
#include "common/error.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    using namespace kestrin;
    const ResourceLocation location =
        find_resource_directory(QCoreApplication::applicationDirPath());
    QString version;
    try {
        version = read_version(location);
    } catch (const KestrinError& error) {
        version = QStringLiteral("unreadable: ") + error.message();
    }
    const QSize icon = load_about_icon(location.directory).size();
    const bool manual = QFileInfo::exists(
        QDir(location.directory).filePath(QStringLiteral("Kestrin - Documentation.pdf")));
    std::printf("resources: %s\npackaged: %s\ninstalled: %s\nversion: %s\nicon: %dx%d\nmanual: %s\n",
                qPrintable(location.directory), location.packaged ? "yes" : "no",
                location.installed ? "yes" : "no",
                qPrintable(version), icon.width(), icon.height(), manual ? "yes" : "no");
    return 0;
}
