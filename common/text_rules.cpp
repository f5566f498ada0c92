#include "common/text_rules.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <bitset>
#include <memory>
#include <stdexcept>

namespace kestrin {

QStringView trimmed_view(QStringView text) noexcept
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_whitespace(text[begin]))
        ++begin;
    while (end > begin && is_whitespace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString trimmed(QStringView text) { return trimmed_view(text).toString(); }

namespace {

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

bool is_ascii(QStringView text) noexcept
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString map_case(QStringView text, CaseMapper mapper)
{
    if (text.isEmpty())
        return {};
    // Full mappings can grow a text (ß to SS, ŉ to ʼN); three times is the
    // Unicode bound, and ICU tells us the exact size when a first try is short.
    QString out(text.size() + 16, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = mapper(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
            reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(length);
            continue;
        }
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("Unicode case mapping failed: ") + u_errorName(status));
        out.resize(length);
        return out;
    }
    throw std::runtime_error("Unicode case mapping failed");
}

} // namespace

namespace {

/// ASCII maps the same in every locale and never changes length: a
/// table-free loop into @p out, where the general mapping costs a Unicode
/// property lookup per character.
template <char16_t From, char16_t To>
void map_ascii_case_into(QStringView text, QString& out)
{
    out.resize(text.size());
    char16_t* const mapped = reinterpret_cast<char16_t*>(out.data());
    const char16_t* const source = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = source[i];
        mapped[i] = c >= From && c <= From + 25 ? char16_t(c - From + To) : c;
    }
}

template <char16_t From, char16_t To>
QString map_ascii_case(QStringView text)
{
    if (text.isEmpty())
        return text.toString();
    QString out;
    map_ascii_case_into<From, To>(text, out);
    return out;
}

} // namespace

QString unicode_lower(QStringView text)
{
    if (is_ascii(text))
        return map_ascii_case<u'A', u'a'>(text);
    return map_case(text, u_strToLower);
}

void unicode_lower_into(QStringView text, QString& out)
{
    if (is_ascii(text))
        map_ascii_case_into<u'A', u'a'>(text, out);
    else
        out = map_case(text, u_strToLower);
}

void unicode_upper_into(QStringView text, QString& out)
{
    if (is_ascii(text))
        map_ascii_case_into<u'a', u'A'>(text, out);
    else
        out = map_case(text, u_strToUpper);
}

QString unicode_upper(QStringView text)
{
    if (is_ascii(text))
        return map_ascii_case<u'a', u'A'>(text);
    return map_case(text, u_strToUpper);
}

namespace {

/// The first code point beyond the planes whose digits are kept in a table;
/// no script there has decimal digits, so any code point above is asked of
/// the engine itself.
constexpr char32_t DIGIT_TABLE_END = 0x20000;

/// The digits of the regular-expression engine, asked once. Which Unicode
/// version the engine follows depends on the PCRE2 that Qt was built with,
/// so the table is read from the engine at run time rather than written down.
class EngineDigits {
public:
    EngineDigits() : single_(compile_pattern(u"^\\d$"))
    {
        // One search over every non-ASCII code point of the table's planes,
        // in order: each match is a run of consecutive digits.
        QString all(qsizetype(DIGIT_TABLE_END) * 2, Qt::Uninitialized);
        char16_t* const begin = reinterpret_cast<char16_t*>(all.data());
        char16_t* out = begin;
        for (char32_t c = 0x80; c < DIGIT_TABLE_END; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            if (QChar::requiresSurrogates(c)) {
                *out++ = QChar::highSurrogate(c);
                *out++ = QChar::lowSurrogate(c);
            } else {
                *out++ = char16_t(c);
            }
        }
        all.truncate(out - begin);
        QRegularExpressionMatchIterator matches = compile_pattern(u"\\d+").globalMatch(all);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            for (const char32_t c : match.capturedView(0).toUcs4())
                table_.set(c);
        }
    }

    bool contains(char32_t c) const
    {
        if (c < DIGIT_TABLE_END)
            return table_.test(c);
        if (c > 0x10FFFF)
            return false;
        const char16_t units[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
        return single_.match(QString(reinterpret_cast<const QChar*>(units), 2)).hasMatch();
    }

private:
    QRegularExpression single_;
    std::bitset<DIGIT_TABLE_END> table_;
};

} // namespace

bool is_digit_beyond_ascii(char32_t c) noexcept
{
    // The engine's digits are found on the first question about a character
    // beyond ASCII, so that a program that never meets one never pays for
    // it. Should memory run out on the way, ICU's category answers: it
    // differs from the engine's only for the digits of the newest scripts.
    try {
        static const std::unique_ptr<const EngineDigits> digits = std::make_unique<const EngineDigits>();
        return digits->contains(c);
    } catch (...) {
        return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
    }
}

int digit_value(char32_t c) noexcept
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (!is_digit(c))
        return -1;
    return u_charDigitValue(UChar32(c));
}

namespace {

// A constant, not a QString: pattern tables of other files are compiled
// during static initialisation, which may run before this file's.
constexpr QStringView WHITESPACE_BODY = u"\\t-\\r\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}"
                                        u"\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
                                        u"\\x{205F}\\x{3000}";

} // namespace

QString rewrite_pattern(QStringView pattern)
{
    QString out;
    out.reserve(pattern.size() * 2);
    bool in_class = false;
    qsizetype class_start = -1; // index in pattern just after '[' or '[^'
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern[++i];
            if (next == u's') {
                if (in_class) {
                    out += WHITESPACE_BODY;
                } else {
                    out += u'[';
                    out += WHITESPACE_BODY;
                    out += u']';
                }
            } else if (next == u'S') {
                if (in_class)
                    throw std::invalid_argument("\\S inside a character class is not supported");
                out += QStringLiteral("[^");
                out += WHITESPACE_BODY;
                out += u']';
            } else {
                out += c;
                out += next;
            }
            continue;
        }
        if (in_class) {
            if (c == u']' && i != class_start)
                in_class = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            in_class = true;
            out += c;
            class_start = i + 1;
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^') {
                out += u'^';
                ++i;
                class_start = i + 1;
            }
        } else if (c == u'.') {
            out += QStringLiteral("[^\\n]");
        } else if (c == u'$') {
            out += QStringLiteral("\\z");
        } else {
            out += c;
        }
    }
    return out;
}

QRegularExpression compile_pattern(QStringView pattern, bool case_insensitive)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (case_insensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(rewrite_pattern(pattern), options);
    if (!re.isValid())
        throw std::invalid_argument("invalid pattern: " + re.errorString().toStdString());
    re.optimize();
    return re;
}

} // namespace kestrin
