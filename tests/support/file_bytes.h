#pragma once

// Reading and writing whole files in tests, with failures reported at the
// caller's line.

#include <QByteArray>
#include <QFile>
#include <QString>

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

} // namespace kestrin::test
