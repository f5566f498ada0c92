#include "records/timecode.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kestrin {

namespace {

bool _fits_in_place(QStringView text) noexcept
{
    if (text.size() > Timecode::INLINE_SIZE)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

Timecode::Timecode(QStringView text)
{
    if (_fits_in_place(text)) {
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes_[i] = static_cast<unsigned char>(text[i].unicode());
        bytes_[SIZE_AT] = static_cast<unsigned char>(text.size());
    } else {
        _set_long(new QString(text.toString()));
    }
}

Timecode::Timecode(const char* text) : Timecode(QString::fromUtf8(text)) {}

Timecode::Timecode(const Timecode& other)
{
    if (other._is_long())
        _set_long(new QString(*other._long()));
    else
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
}

Timecode::Timecode(Timecode&& other) noexcept
{
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memset(other.bytes_, 0, sizeof other.bytes_);
}

Timecode& Timecode::operator=(const Timecode& other)
{
    if (this != &other) {
        Timecode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Timecode& Timecode::operator=(Timecode&& other) noexcept
{
    if (this != &other) {
        _free();
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memset(other.bytes_, 0, sizeof other.bytes_);
    }
    return *this;
}

Timecode::~Timecode() { _free(); }

const QString* Timecode::_long() const noexcept
{
    const QString* text = nullptr;
    std::memcpy(&text, bytes_, sizeof text);
    return text;
}

void Timecode::_set_long(QString* text) noexcept
{
    std::memcpy(bytes_, &text, sizeof text);
    bytes_[SIZE_AT] = LONG;
}

void Timecode::_free() noexcept
{
    if (_is_long())
        delete _long();
    std::memset(bytes_, 0, sizeof bytes_);
}

qsizetype Timecode::size() const noexcept { return _is_long() ? _long()->size() : bytes_[SIZE_AT]; }

QLatin1StringView Timecode::ascii() const noexcept
{
    if (_is_long())
        return {};
    return QLatin1StringView(reinterpret_cast<const char*>(bytes_), bytes_[SIZE_AT]);
}

QString Timecode::toString() const { return _is_long() ? *_long() : QString(ascii()); }

std::string Timecode::toStdString() const
{
    if (_is_long())
        return _long()->toStdString();
    return std::string(reinterpret_cast<const char*>(bytes_), bytes_[SIZE_AT]);
}

bool Timecode::_equals(const Timecode& other) const noexcept
{
    // A text has one form: short ASCII always lies in place.
    if (_is_long() != other._is_long())
        return false;
    if (_is_long())
        return *_long() == *other._long();
    return std::memcmp(bytes_, other.bytes_, sizeof bytes_) == 0;
}

bool Timecode::_equals(QStringView text) const noexcept
{
    if (_is_long())
        return QStringView(*_long()) == text;
    return ascii() == text;
}

} // namespace kestrin
