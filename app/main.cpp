// Kestrin: create the main window, build the application around it, import
// the files named on the command line, and run the event loop until Exit,
// the quit shortcut or the window's close control.

#include "app/command_line.h"
#include "app/kestrin_app.h"
#include "app/qt_user_dialogs.h"
#include "app/resources.h"
#include "common/native_path.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

/// What `kestrin --help` prints.
constexpr char USAGE[] = "Usage: kestrin [--help | --version] [FILE...]\n"
                         "\n"
                         "Kestrin brings a cut up to date with the newest versions of its clips. Import the\n"
                         "EDL and the bin listing in its window, look over the table of what will change,\n"
                         "and export <name>_matched.edl. The manual is under Help > Documentation.\n"
                         "\n"
                         "  FILE        an EDL, a bin listing (tab-delimited text or an ALE) or a delivery\n"
                         "              folder to import once the window is open, as if dropped on it:\n"
                         "              kestrin cut.edl bin.txt\n"
                         "  --help      print this text and exit\n"
                         "  --version   print the version and exit\n"
                         "  --          what follows is a file, also when it begins with \"-\"\n"
                         "\n"
                         "For conforms from scripts, without the window: kestrin-conform --help\n";

/// The folder the program was started in, byte for byte.
QString _start_folder()
{
    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::current_path(failure);
    return failure ? QString() : kestrin::path_from_native(folder.native());
}

} // namespace

int main(int argc, char* argv[])
{
    // The arguments as bytes, as kestrin-conform takes them: a file name that
    // is not valid UTF-8 still names its file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(kestrin::path_from_native(argv[i]));
    const kestrin::LaunchRequest request = kestrin::read_command_line(arguments, _start_folder());
    // Answered on the terminal before any window (or display connection) exists.
    switch (request.kind) {
    case kestrin::LaunchRequest::Kind::version:
        std::printf("Kestrin %s\n", qUtf8Printable(kestrin::build_version()));
        return std::fflush(stdout) == 0 ? 0 : 1;
    case kestrin::LaunchRequest::Kind::help:
        std::fputs(USAGE, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case kestrin::LaunchRequest::Kind::wrong:
        std::fprintf(stderr, "kestrin: %s\nTry \"kestrin --help\" for the options.\n",
                     kestrin::native_path(request.problem).constData());
        return 2;
    case kestrin::LaunchRequest::Kind::window:
        break;
    }
#if defined(SIGXFSZ)
    // Past the file-size limit (ulimit -f) a write would kill the program
    // without a word; ignored, the write fails with EFBIG instead and is
    // reported as "File too large" like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Qt is given the program's name alone: it would take some arguments for
    // its own ("-style", "-reverse"), also where they name a file. Its
    // environment variables (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE) still apply.
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));

    QMainWindow window;
    kestrin::QtUserDialogs dialogs;
    kestrin::KestrinApp app(&window, dialogs);
    window.show(); // as it was left: maximised or not
    // Once the window is up, so that any question or message stands over it.
    if (!request.files.isEmpty())
        QTimer::singleShot(0, &app, [&app, &request] { app.open_files(request.files); });
    return QApplication::exec();
}
