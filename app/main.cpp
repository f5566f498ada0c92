// Kestrin: create the main window, build the application around it, and run
// the event loop until Exit, the quit shortcut or the window's close control.

#include "app/kestrin_app.h"
#include "app/qt_user_dialogs.h"

#include <QApplication>
#include <QMainWindow>

#include <csignal>

int main(int argc, char* argv[])
{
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
