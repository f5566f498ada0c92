// The main of the test programs that need a Qt application object: the
// window's tests (a QApplication, offscreen) and the tests that run
// kestrin-conform in a child process (a QCoreApplication). Built once for
// each, with KESTRIN_TEST_WIDGETS for the window's.

#include <gtest/gtest.h>

#ifdef KESTRIN_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <csignal>

int main(int argc, char** argv)
{
    // A pipe whose reader gave up must fail a write, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef KESTRIN_TEST_WIDGETS
    // Headless always: CTest sets this for the runs, but the build also runs
    // the program once to list its tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Closing a test's window must not post a quit that a later test's
    // event loop would take for its own.
    QApplication::setQuitOnLastWindowClosed(false);
#else
    QCoreApplication application(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
