#pragma once

// A program run to its end in a child process, as a user or a script runs
// it, with what it printed and how it ended.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin::test {

struct ProgramRun {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

/// @brief Runs @p program and waits at most @p timeout_ms: a run that hangs
/// fails the test instead of hanging it. @p input, when given, is written to
/// its standard input, which is then closed.
inline ProgramRun run_with(const QString& program, const QStringList& arguments,
                           const QString& working_dir = QString(), int timeout_ms = 60000,
                           const std::optional<QByteArray>& input = std::nullopt)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!working_dir.isEmpty())
        process.setWorkingDirectory(working_dir);
    process.start();
    if (input) {
        process.write(*input);
        process.closeWriteChannel();
    }
    ProgramRun run;
    if (!process.waitForFinished(timeout_ms) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "the program did not finish normally: " << process.errorString().toStdString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exit_code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

#ifdef KESTRIN_CONFORM_PROGRAM
/// @brief Runs the built kestrin-conform with @p arguments.
inline ProgramRun run_program(const QStringList& arguments, const QString& working_dir = QString())
{
    return run_with(QStringLiteral(KESTRIN_CONFORM_PROGRAM), arguments, working_dir);
}
#endif

} // namespace kestrin::test
