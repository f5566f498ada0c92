// kestrin-conform: the headless conform. The work is in conform_command.cpp.

#include "cli/conform_command.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrin-conform"));
    return kestrin::run_conform(QCoreApplication::arguments().mid(1), std::cout, std::cerr);
}
