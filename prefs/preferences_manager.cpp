#include "prefs/preferences_manager.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "common/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <charconv>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrin {

namespace {

constexpr char KEY_AUTO_PROMPT_SECONDARY[] = "auto_prompt_secondary";
constexpr char KEY_ALLOW_DOWNGRADES[] = "allow_downgrades";

// The home folder, or the empty text when it cannot be determined. Qt falls
// back to "/" when HOME is unset, which would put the preferences at the
// root of the file system; we would rather refuse.
QString _home_folder()
{
#if defined(Q_OS_UNIX)
    return qEnvironmentVariable("HOME");
#else
    return QDir::homePath();
#endif
}

// Why a folder could not be made: the nearest existing path above it is
// either not a folder (a file in the way) or a folder we may not write in.
QString _mkpath_failure_reason(const QString& folder)
{
    QFileInfo probe(folder);
    while (!probe.exists()) {
        const QString parent = probe.absolutePath();
        if (parent == probe.absoluteFilePath())
            break;
        probe.setFile(parent);
    }
    if (probe.exists() && !probe.isDir())
        return QStringLiteral("\"%1\" is not a folder").arg(QDir::toNativeSeparators(probe.absoluteFilePath()));
    return QStringLiteral("permission denied");
}

// ---- Numbers with their own text ----------------------------------------------
//
// nlohmann keeps a number as a double or a 64-bit integer and writes it back
// from that value: another program's 123456789012345678901234567890 would
// come back as 1.2345678901234568e+29, 1e-400 as 0.0 and -0 as 0, and it
// refuses 1e400 although that is valid JSON. So the store reads each
// number's text itself and gives nlohmann only the number's index in the
// file; a save writes the original text back in place of each.

/// A preferences file as read: its top-level object, in which every number
/// of the file stands as the unsigned index of its text in `numbers`.
struct StoredPreferences {
    Json object = Json::object();
    std::vector<std::string> numbers;
};

bool _is_digit(char c) { return c >= '0' && c <= '9'; }

bool _is_number_character(char c)
{
    return _is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool _is_json_number(std::string_view text)
{
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && _is_digit(text[at]))
            ++at;
        return at > start;
    };
    if (at < text.size() && text[at] == '-')
        ++at;
    if (at < text.size() && text[at] == '0')
        ++at;
    else if (!digits())
        return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits())
            return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (!digits())
            return false;
    }
    return at == text.size();
}

// Throws when the bytes are not exactly one JSON value holding an object, or
// are nested deeper than PREFERENCES_MAX_NESTING (copying and writing a value
// recurse once per level, so a file nested a million levels deep would
// overflow the stack).
StoredPreferences _parse(const QByteArray& bytes)
{
    // nlohmann takes a NUL byte for the end of the input and would accept
    // whatever follows it, which the next save would then drop.
    if (bytes.contains('\0'))
        throw KestrinError(QStringLiteral("the preferences file holds a NUL byte, so it is not JSON"));

    // Outside strings, a run of number characters that starts with a digit or
    // a minus sign is one number in valid JSON, and makes the file invalid
    // otherwise. Each valid number becomes its index, which nlohmann reads in
    // the same place, so the replacement leaves the file exactly as valid.
    StoredPreferences stored;
    std::string text;
    text.reserve(std::size_t(bytes.size()));
    bool in_string = false;
    for (qsizetype at = 0; at < bytes.size();) {
        const char c = bytes[at];
        if (in_string) {
            const qsizetype length = c == '\\' && at + 1 < bytes.size() ? 2 : 1;
            text.append(bytes.constData() + at, std::size_t(length));
            in_string = c != '"';
            at += length;
        } else if (c == '-' || _is_digit(c)) {
            qsizetype end = at;
            while (end < bytes.size() && _is_number_character(bytes[end]))
                ++end;
            std::string number(bytes.constData() + at, std::size_t(end - at));
            if (!_is_json_number(number))
                throw KestrinError(QStringLiteral("the preferences file is not valid JSON: %1 is no number")
                                       .arg(QString::fromStdString(number)));
            text += std::to_string(stored.numbers.size());
            stored.numbers.push_back(std::move(number));
            at = end;
        } else {
            text += c;
            in_string = c == '"';
            ++at;
        }
    }

    try {
        stored.object = Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
            if (depth > PREFERENCES_MAX_NESTING)
                throw KestrinError(QStringLiteral("the preferences file is nested too deeply"));
            return true;
        });
    } catch (const Json::parse_error& failure) {
        // The library's own text names its exception classes; the user needs
        // only what is wrong and where. The byte counts in the file as read
        // (its numbers stand there as their indexes), so it is not given.
        static_cast<void>(failure);
        throw KestrinError(QStringLiteral("the preferences file is not valid JSON"));
    }
    if (!stored.object.is_object())
        throw KestrinError(QStringLiteral("the preferences file does not hold a JSON object"));
    return stored;
}

// Whether a number's text is zero: its digits before the exponent all are.
bool _is_zero(std::string_view number)
{
    for (const char c : number) {
        if (c == 'e' || c == 'E')
            break;
        if (_is_digit(c) && c != '0')
            return false;
    }
    return true;
}

// What a caller of load_preferences gets for a number's text. A number beyond
// a double's range (1e400) is infinite, and one too small for it but not
// zero (1e-400) is the smallest double of its sign, so that whether it
// counts as on (not zero) stays the number's own.
Json _number_value(const std::string& number)
{
    const double sign = number.front() == '-' ? -1.0 : 1.0;
    try {
        Json value = Json::parse(number);
        if (value.is_number_float() && value.get<double>() == 0.0 && !_is_zero(number))
            return sign * std::numeric_limits<double>::denorm_min();
        return value;
    } catch (const Json::out_of_range&) {
        return sign * std::numeric_limits<double>::infinity();
    }
}

// Replaces each number of a stored object (an index) with replace(index). The
// parse limited the nesting, so the recursion is bounded.
template <typename Replace>
void _replace_numbers(Json& value, const Replace& replace)
{
    if (value.is_number()) {
        value = replace(value.get<std::size_t>());
    } else if (value.is_structured()) {
        for (Json& item : value)
            _replace_numbers(item, replace);
    }
}

bool _holds_text(const Json& value, const std::string& text)
{
    if (value.is_string())
        return value.get_ref<const std::string&>().find(text) != std::string::npos;
    if (value.is_object()) {
        for (const auto& [key, item] : value.items())
            if (key.find(text) != std::string::npos || _holds_text(item, text))
                return true;
    } else if (value.is_array()) {
        for (const Json& item : value)
            if (_holds_text(item, text))
                return true;
    }
    return false;
}

// Through a save each number of the file is the text "<prefix><index>", with
// a prefix that no key or text of the file or of the caller holds, so that
// wherever it appears in the written text it is one of these.
std::string _unused_prefix(const Json& stored, const Json& preferences)
{
    std::string prefix = "kestrin-number-";
    for (int attempt = 1; _holds_text(stored, prefix) || _holds_text(preferences, prefix); ++attempt)
        prefix = "kestrin-number-" + std::to_string(attempt) + '-';
    return prefix;
}

// Puts each number's original text in place of its placeholder, which
// nlohmann wrote as "<prefix><index>", quotes included.
std::string _restore_numbers(const std::string& written, const std::string& prefix,
                             const std::vector<std::string>& numbers)
{
    const std::string opening = '"' + prefix;
    std::string out;
    out.reserve(written.size());
    std::size_t from = 0;
    for (std::size_t at = written.find(opening); at != std::string::npos; at = written.find(opening, from)) {
        out.append(written, from, at - from);
        const std::size_t digits = at + opening.size();
        const std::size_t closing = written.find('"', digits);
        std::size_t index = 0;
        static_cast<void>(std::from_chars(written.data() + digits, written.data() + closing, index));
        out += numbers.at(index);
        from = closing + 1;
    }
    out.append(written, from);
    return out;
}



// Existing keys keep their place; new ones go to the end in the given order.
void _overlay(Json& target, const Json& source)
{
    for (const auto& [key, value] : source.items())
        target[key] = value;
}

} // namespace

QString platform_preferences_base()
{
    const QString home = _home_folder();
#if defined(Q_OS_MACOS)
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/Library/Application Support");
#else
    // The XDG rule: a relative or empty XDG_CONFIG_HOME is to be ignored.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/.config");
#endif
}

PreferencesManager::PreferencesManager(const QString& name,
                                       const std::optional<QString>& base_dir)
    : app_name(name)
{
    const QString base = base_dir ? *base_dir : platform_preferences_base();
    if (base.isEmpty())
        throw KestrinError(QStringLiteral("Could not create the preferences folder for %1: "
                                          "the home folder is unknown")
                               .arg(app_name));
    prefs_dir = QDir::cleanPath(base + QLatin1Char('/') + app_name);
    prefs_file = prefs_dir + QStringLiteral("/preferences.json");

    defaults = Json::object();
    defaults[KEY_AUTO_PROMPT_SECONDARY] = false;
    defaults[KEY_ALLOW_DOWNGRADES] = false;

    // mkpath reports success for an existing folder and failure when a file
    // stands anywhere on the path.
    if (!QDir().mkpath(prefs_dir) || !QFileInfo(prefs_dir).isDir())
        throw KestrinError(QStringLiteral("Could not create the preferences folder \"%1\": %2")
                               .arg(QDir::toNativeSeparators(prefs_dir), _mkpath_failure_reason(prefs_dir)));
}

Json PreferencesManager::load_preferences(QString* failure_reason) const
{
    if (failure_reason != nullptr)
        failure_reason->clear();
    try {
        if (const std::optional<QByteArray> bytes = read_regular_file(prefs_file)) {
            StoredPreferences stored = _parse(*bytes);
            _replace_numbers(stored.object, [&](std::size_t index) { return _number_value(stored.numbers[index]); });
            Json result = defaults;
            _overlay(result, stored.object);
            return result;
        }
        // First start: leave the default file for the user to find. Whether
        // it could be written changes nothing about what we use now.
        static_cast<void>(save_preferences(defaults));
    } catch (const std::exception& failure) {
        // Any unreadable file means the defaults; the caller may say so.
        if (failure_reason != nullptr)
            *failure_reason = message_of(failure);
    }
    return defaults;
}

bool PreferencesManager::save_preferences(const Json& preferences, QString* failure_reason) const
{
    const auto fail = [&](const QString& reason) {
        if (failure_reason != nullptr)
            *failure_reason = reason;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(prefs_file);
    if (!preferences.is_object())
        return fail(QStringLiteral("Nothing to store in \"%1\": the preferences are not a JSON object").arg(shown));
    try {
        // Read first: keys that someone else put into the file survive, and a
        // file we cannot read as an object (or anything at the path that is
        // not a regular file) is never overwritten.
        StoredPreferences stored;
        try {
            if (const std::optional<QByteArray> bytes = read_regular_file(prefs_file))
                stored = _parse(*bytes);
        } catch (const std::exception& failure) {
            return fail(QStringLiteral("The preferences file \"%1\" could not be read, so it is left as it is "
                                       "(%2). Mend or remove it to keep your preferences.")
                            .arg(shown, message_of(failure)));
        }
        const std::string prefix = _unused_prefix(stored.object, preferences);
        _replace_numbers(stored.object, [&](std::size_t index) { return prefix + std::to_string(index); });
        _overlay(stored.object, preferences);
        const std::string text = _restore_numbers(serialize_preferences(stored.object), prefix, stored.numbers);
        // Written beside the file and renamed over it once on the disk
        // (write_file_atomically): a failure at any step leaves the old file.
        write_file_atomically(prefs_file, QByteArrayView(text.data(), qsizetype(text.size())));
        return true;
    } catch (const KestrinError& failure) {
        return fail(failure.message()); // names the file and the system's reason
    } catch (const std::exception& failure) {
        return fail(QStringLiteral("Cannot write \"%1\": %2").arg(shown, message_of(failure)));
    }
}

std::optional<Json> PreferencesManager::get_preference(const std::string& key,
                                                       const std::optional<Json>& default_value) const
{
    const Json loaded = load_preferences();
    const auto it = loaded.find(key);
    if (it != loaded.end())
        return *it;
    return default_value;
}

bool PreferencesManager::set_preference(const std::string& key, const Json& value) const
{
    static_cast<void>(load_preferences());
    Json one = Json::object();
    one[key] = value;
    return save_preferences(one);
}

bool preference_truth(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<Json::number_integer_t>() != 0;
    case Json::value_t::number_unsigned:
        return value.get<Json::number_unsigned_t>() != 0;
    case Json::value_t::number_float:
        return value.get<Json::number_float_t>() != 0.0;
    case Json::value_t::string:
        return !value.get_ref<const Json::string_t&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
        return !value.empty();
    case Json::value_t::binary:
        return !value.get_binary().empty();
    }
    return false;
}

std::string serialize_preferences(const Json& object)
{
    // nlohmann's pretty printer writes exactly the file's layout: two spaces
    // per level, "key": value, ASCII with lower-case \uXXXX escapes, empty
    // containers as their two brackets, no line break at the end. Text that is
    // not valid UTF-8 throws, which makes a save fail.
    return object.dump(2, ' ', true);
}

} // namespace kestrin
