#pragma once

// Files in tests: reading and writing whole files with failures reported at
// the caller's line, what a folder holds, and a fixture with a temporary
// folder to write into.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kestrin::test {

/// @brief The whole file; a failure to open it fails the test (and gives
/// nothing).
inline QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

/// @brief Writes @p bytes as the whole file, making its folder first.
inline void write_bytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

/// @brief Every name in @p folder, hidden and special files too, sorted: a
/// temporary file left behind shows here.
inline QStringList folder_entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

/// @brief True when @p path is a symbolic link (whatever it leads to).
inline bool is_link(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

/// @brief @p head, then plain ASCII past the 10,000 bytes that the encoding
/// detector samples, then a byte that is no ASCII: the detector says ASCII,
/// and a read fails only when it decodes that byte. Guessed from the whole
/// file, the byte (0x81, a letter in no single-byte encoding the detector
/// names for such text) still gives no encoding but UTF-8, so the read fails.
inline QByteArray undecodable_after_the_sample(const QByteArray& head)
{
    return head + QByteArray(10000, '*') + "\n\x81\n";
}

/// @brief A fixture with a temporary folder to write input files into.
class TemporaryFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    /// @brief The path of @p name in the folder.
    QString path(const QString& name) const { return dir_.filePath(name); }

    /// @brief Writes @p bytes to @p name in the folder; returns its path.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString file = path(name);
        write_bytes(file, bytes);
        return file;
    }

    QTemporaryDir dir_;
};

} // namespace kestrin::test
