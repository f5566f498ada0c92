#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace kestrin {

namespace detail {
/// The text of a Timecode that lies in place.
struct TimecodeInPlace {
    std::array<char, 22> chars{};
    std::uint8_t size = 0;
};
} // namespace detail

/// @brief A timecode of an event line, as text exactly as read: nothing in
/// the system computes with a timecode.
///
/// Every event holds four, and a timecode written in ASCII digits
/// ("01:00:05:00") is kept in the object itself instead of a QString's heap
/// block of its own. Measured as a whole process, kestrin-conform on a
/// 100,000-event EDL against a 100,000-row bin: 13% of the time and 14 MB
/// (a sixth) of the peak memory, against a QString per timecode. Any other
/// text (digits of other scripts, a longer text) is kept as a QString.
class Timecode {
public:
    /// @brief The longest ASCII text kept in place: as long as the room a
    /// QString takes.
    static constexpr qsizetype INLINE_SIZE = std::tuple_size_v<decltype(detail::TimecodeInPlace::chars)>;

    /// @brief The empty text.
    Timecode() noexcept = default;
    explicit Timecode(QStringView text);

    /// @brief The text in code units.
    qsizetype size() const noexcept;
    bool isEmpty() const noexcept { return size() == 0; }

    /// @brief The text when it is kept in place (short ASCII), else a null
    /// view: the text is then toString().
    QLatin1StringView ascii() const noexcept;

    QString toString() const;
    std::string toStdString() const { return toString().toStdString(); }

    friend bool operator==(const Timecode& a, const Timecode& b) noexcept;
    friend bool operator==(const Timecode& a, QStringView b) noexcept;

private:
    using InPlace = detail::TimecodeInPlace;
    std::variant<InPlace, QString> text_;
};

} // namespace kestrin
