// Kestrin: create the main window, build the application around it, and run
// the event loop until Exit, the quit shortcut or the window's close control.

#include "app/kestrin_app.h"
#include "app/qt_user_dialogs.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));

    QMainWindow window;
    kestrin::QtUserDialogs dialogs;
    kestrin::KestrinApp app(&window, dialogs);
    window.show();
    return QApplication::exec();
}
