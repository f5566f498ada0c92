// Kestrin: create the main window, build the application around it, and run
// the event loop until Exit, the quit shortcut or the window's close control.

#include "app/kestrin_app.h"
#include "app/qt_user_dialogs.h"
#include "app/resources.h"

#include <QApplication>
#include <QMainWindow>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

/// What `kestrin --help` prints.
constexpr char USAGE[] = "Usage: kestrin [--help | --version]\n"
                         "\n"
                         "Kestrin brings a cut up to date with the newest versions of its clips. Import the\n"
                         "EDL and the bin listing in its window, look over the table of what will change,\n"
                         "and export <name>_matched.edl. The manual is under Help > Documentation.\n"
                         "\n"
                         "  --help      print this text and exit\n"
                         "  --version   print the version and exit\n"
                         "\n"
                         "For conforms from scripts, without the window: kestrin-conform --help\n";

/// Answers --help and --version on standard output, before any window (or
/// display connection) exists; nothing when neither was asked.
std::optional<int> _answer_without_a_window(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Kestrin %s\n", qUtf8Printable(kestrin::build_version()));
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered = _answer_without_a_window(argc, argv))
        return std::fflush(stdout) == 0 ? *answered : 1;
#if defined(SIGXFSZ)
    // Past the file-size limit (ulimit -f) a write would kill the program
    // without a word; ignored, the write fails with EFBIG instead and is
    // reported as "File too large" like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));

    QMainWindow window;
    kestrin::QtUserDialogs dialogs;
    kestrin::KestrinApp app(&window, dialogs);
    window.show();
    return QApplication::exec();
}
