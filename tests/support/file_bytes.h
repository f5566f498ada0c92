#pragma once

// Reading and writing whole files in tests, with failures reported at the
// caller's line.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrin::test {

inline QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

/// @brief A fixture with a temporary folder to write input files into.
class TemporaryFolderTest : public ::testing::Test {
protected:
    /// @brief Writes @p bytes to @p name in the folder; returns its path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        write_bytes(path, bytes);
        return path;
    }

    QTemporaryDir dir_;
};

} // namespace kestrin::test
