#pragma once

// Encoding text back into the encoding a file was read in (TextForm's
// names): UTF-8 and UTF-16 through Qt's encoders, every other encoding
// through iconv, strictly: a character the encoding lacks is never
// replaced or dropped.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <memory>
#include <optional>

namespace kestrin {

class TextEncoder {
public:
    /// @brief An encoder for @p encoding ("UTF-8", "UTF-16LE", "UTF-16BE",
    /// or a name iconv knows).
    /// @throws KestrinError when the system has no encoder for it.
    explicit TextEncoder(const QString& encoding);
    ~TextEncoder();
    TextEncoder(const TextEncoder&) = delete;
    TextEncoder& operator=(const TextEncoder&) = delete;

    /// @brief The encoding's name, as given.
    const QString& encoding() const noexcept { return encoding_; }

    /// @brief Whether every character of @p text can be written in the
    /// encoding (a lone surrogate never can). Leaves append's state alone.
    bool can_encode(QStringView text);

    /// @brief Appends @p text, encoded, to @p out. A piece should not end
    /// between the two halves of a surrogate pair.
    /// @throws KestrinError for a character the encoding lacks (iconv only:
    /// Qt's encoders write a lone surrogate as a replacement character).
    void append(QStringView text, QByteArray& out);

    /// @brief Appends what a stateful encoding still owes at the end (the
    /// shift back to its initial state); nothing for the others.
    void finish(QByteArray& out);

    struct Iconv;

private:
    QString encoding_;
    std::optional<QStringEncoder> qt_;
    std::unique_ptr<Iconv> iconv_;
};

} // namespace kestrin
