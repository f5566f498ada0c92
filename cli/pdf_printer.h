#pragma once

// kestrin-conform's printed change list. Its fonts need a QGuiApplication,
// which would cost every run of the command QtGui's platform and font set-up
// at start-up though few runs print: the printer makes it on its first PDF.

#include "conform/change_list.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

QT_BEGIN_NAMESPACE
class QGuiApplication;
QT_END_NAMESPACE

namespace kestrin {

/// @brief Prints change lists for one run of the command.
///
/// Where the process has no Qt application yet (the command's own case),
/// the first print makes a QGuiApplication on the platform that draws
/// offscreen, so that no display is needed, and the printer ends it. That
/// application is given the program's name and nothing else: none of the
/// command's own arguments reaches Qt, so an EDL named "-platform" is a
/// file like any other. A process that has a QGuiApplication of its own
/// prints on it.
class PdfPrinter {
public:
    PdfPrinter();
    ~PdfPrinter();
    PdfPrinter(const PdfPrinter&) = delete;
    PdfPrinter& operator=(const PdfPrinter&) = delete;

    /// @brief The printed change list of @p list, its heading naming
    /// @p edl_file and @p bin_file.
    /// @throws ConformError when the process has an application object
    ///         without fonts (a QCoreApplication).
    QByteArray print(const ChangeList& list, const QString& edl_file, const QString& bin_file);

private:
    void _make_application();

    // What the application is given for its command line; Qt keeps a
    // reference to both for the application's life.
    int argc_ = 0;
    char* argv_[4] = {};
    std::unique_ptr<QGuiApplication> application_;
    QtMessageHandler previous_handler_ = nullptr;
};

} // namespace kestrin
