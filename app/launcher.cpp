#include "app/launcher.h"

#include "common/error.h"

#include <QProcess>

namespace kestrin {

QString ProcessLauncher::open_command()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}

ProcessLauncher::ProcessLauncher(QString program) : program_(std::move(program)) {}

void ProcessLauncher::open_file(const QString& path)
{
    // The path goes in as one argument of the program itself, so no character
    // in it can reach a shell.
    QProcess process;
    process.setProgram(program_);
    process.setArguments({path});
    process.start();
    if (!process.waitForStarted())
        throw KestrinError(process.errorString());
    process.waitForFinished(-1);
}

} // namespace kestrin
