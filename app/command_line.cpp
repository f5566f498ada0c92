#include "app/command_line.h"

#include <QDir>

namespace kestrin {

LaunchRequest read_command_line(const QStringList& arguments, const QString& start_folder)
{
    LaunchRequest request;
    bool options_end = false;
    const QDir start(start_folder);
    for (const QString& argument : arguments) {
        if (!options_end && argument == u"--") {
            options_end = true;
            continue;
        }
        if (options_end || !argument.startsWith(u'-') || argument == u"-") {
            // Not cleaned: "..", links and all are the system's to resolve,
            // as they would be for the same name given to a dialog.
            request.files << (QDir::isAbsolutePath(argument) ? argument : start.absoluteFilePath(argument));
            continue;
        }
        if (argument == u"--help" || argument == u"-h" || argument == u"--version") {
            request.kind = argument == u"--version" ? LaunchRequest::Kind::version : LaunchRequest::Kind::help;
            request.problem.clear();
            return request;
        }
        // The first unknown option is the one named; --help or --version
        // later on still answers.
        if (request.problem.isEmpty())
            request.problem = QStringLiteral("unknown option \"%1\"").arg(argument);
    }
    if (!request.problem.isEmpty())
        request.kind = LaunchRequest::Kind::wrong;
    return request;
}

} // namespace kestrin
