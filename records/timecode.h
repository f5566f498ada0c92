#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>

namespace kestrin {

/// @brief A timecode of an event line, as text exactly as read: nothing in
/// the system computes with a timecode. Held in a small fixed form: a short
/// ASCII text (every timecode written in ASCII digits, "01:00:05:00") lies in
/// the object itself, 16 bytes, where a QString would take 24 and a heap
/// allocation; any other text (digits of other scripts) is kept as a QString
/// of its own. Converts to QString, and compares with texts, as a QString does.
class Timecode {
public:
    /// @brief The longest ASCII text kept in place.
    static constexpr qsizetype INLINE_SIZE = 15;

    /// @brief The empty text.
    Timecode() noexcept = default;
    Timecode(QStringView text);
    Timecode(const QString& text) : Timecode(QStringView(text)) {}
    Timecode(const char16_t* text) : Timecode(QStringView(text)) {}
    /// @brief From UTF-8, as literals are written.
    Timecode(const char* text);
    Timecode(const Timecode& other);
    Timecode(Timecode&& other) noexcept;
    Timecode& operator=(const Timecode& other);
    Timecode& operator=(Timecode&& other) noexcept;
    ~Timecode();

    /// @brief The text in code units.
    qsizetype size() const noexcept;
    bool isEmpty() const noexcept { return size() == 0; }

    /// @brief The text when it lies in place (short ASCII), else a null view:
    /// the text is then toString().
    QLatin1StringView ascii() const noexcept;

    QString toString() const;
    operator QString() const { return toString(); }
    std::string toStdString() const;

    friend bool operator==(const Timecode& a, const Timecode& b) noexcept { return a._equals(b); }
    friend bool operator==(const Timecode& a, QStringView b) noexcept { return a._equals(b); }
    friend bool operator==(const Timecode& a, const QString& b) noexcept { return a == QStringView(b); }
    friend bool operator==(const Timecode& a, const char16_t* b) noexcept { return a == QStringView(b); }
    friend bool operator==(const Timecode& a, const char* b) { return a == QString::fromUtf8(b); }

private:
    /// bytes_[SIZE_AT] holds the size of a text in place (0..15), or LONG.
    static constexpr int SIZE_AT = 15;
    static constexpr unsigned char LONG = 0xFF;

    bool _is_long() const noexcept { return bytes_[SIZE_AT] == LONG; }
    bool _equals(const Timecode& other) const noexcept;
    bool _equals(QStringView text) const noexcept;
    const QString* _long() const noexcept;
    void _set_long(QString* text) noexcept;
    void _free() noexcept;

    alignas(QString*) unsigned char bytes_[16] = {};
};

} // namespace kestrin
