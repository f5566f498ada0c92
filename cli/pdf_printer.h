#pragma once

// kestrin-conform's printed change list. Printing takes QtGui, its fonts
// and a QGuiApplication, which would cost every run of the command time and
// memory at start-up though few runs print: they are in a module of their
// own, loaded only when a PDF is asked for.

#include "conform/change_list.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <memory>

namespace kestrin {

/// @brief The command's application object: when @p printing, the printing
/// module's QGuiApplication; else, or when the module cannot be loaded, a
/// QCoreApplication (printing then fails with the reason).
std::unique_ptr<QCoreApplication> make_conform_application(int& argc, char** argv, bool printing);

/// @brief The printed change list of @p list, laid out by the module that
/// make_conform_application loaded.
/// @throws ConformError when the module could not be loaded.
QByteArray print_change_list_pdf(const ChangeList& list, const QString& edl_file, const QString& bin_file);

} // namespace kestrin
