#pragma once

// What the preferences fuzz target checks, whatever bytes the file holds: a load
// always answers both known keys first and leaves the file alone, and a save
// either merges into a file it could read or answers false and leaves the
// bytes as they were. Every accepted file saves without changing other keys:
// the saved file re-read has the same members, and its numbers keep their
// text.

#include "fuzz/fuzz_support.h"

#include "prefs/preferences_manager.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kestrin::fuzz {

namespace preferences_properties {

inline QByteArray _read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fuzz::fail("cannot read the preferences file back", path);
    return file.readAll();
}

inline void _write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzz::fail("cannot write the preferences file", path);
}

inline const PreferencesManager& _store()
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto made = std::make_unique<QTemporaryDir>();
        if (!made->isValid())
            fuzz::fail("no temporary folder");
        return made;
    }();
    static const PreferencesManager store(QStringLiteral("Kestrin"), folder->path());
    return store;
}

inline void _check_known_keys(const Json& loaded)
{
    KESTRIN_FUZZ_CHECK(loaded.is_object());
    KESTRIN_FUZZ_CHECK(loaded.size() >= 2);
    auto it = loaded.begin();
    KESTRIN_FUZZ_CHECK(it.key() == "auto_prompt_secondary");
    ++it;
    KESTRIN_FUZZ_CHECK(it.key() == "allow_downgrades");
}

// Whether the store's value for a number is the one nlohmann reads: the same,
// or, for a number too small for a double but not zero, which nlohmann reads
// as zero, the smallest double of its sign.
inline bool _same_value(const Json& ours, const Json& reference)
{
    if (ours.is_number() && reference.is_number()) {
        return ours == reference
            || (reference.get<double>() == 0.0
                && std::abs(ours.get<double>()) == std::numeric_limits<double>::denorm_min());
    }
    if (ours.type() != reference.type() || ours.size() != reference.size())
        return false;
    if (ours.is_object()) {
        for (auto it = ours.begin(), other = reference.begin(); it != ours.end(); ++it, ++other)
            if (it.key() != other.key() || !_same_value(it.value(), other.value()))
                return false;
        return true;
    }
    if (ours.is_array()) {
        for (std::size_t i = 0; i < ours.size(); ++i)
            if (!_same_value(ours[i], reference[i]))
                return false;
        return true;
    }
    return ours == reference;
}

// The numbers of a JSON text as written, in order: outside strings, each run
// of number characters that starts with a digit or a minus sign.
inline std::vector<std::string> _number_texts(const QByteArray& bytes)
{
    std::vector<std::string> numbers;
    bool in_string = false;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (in_string) {
            if (c == '\\')
                ++at;
            else
                in_string = c != '"';
        } else if (c == '"') {
            in_string = true;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const qsizetype start = at;
            while (at + 1 < bytes.size() && std::strchr("0123456789+-.eE", bytes[at + 1]) != nullptr
                   && bytes[at + 1] != '\0')
                ++at;
            numbers.emplace_back(bytes.constData() + start, std::size_t(at - start + 1));
        }
    }
    return numbers;
}

/// What nlohmann makes of a file: an object, something else it can read, or
/// nothing it can say (a number beyond a double's range, which it refuses
/// although the text is valid JSON).
enum class Reference { object, unreadable, unknown };

} // namespace preferences_properties

/// @brief The properties this target checks, for one input.
inline void check_preferences_input(const std::uint8_t* data, std::size_t size)
{
    using namespace preferences_properties;

    const PreferencesManager& store = _store();
    const QByteArray bytes = bytes_of(data, size);
    _write(store.prefs_file, bytes);

    const Json loaded = store.load_preferences();
    _check_known_keys(loaded);
    KESTRIN_FUZZ_CHECK(_read(store.prefs_file) == bytes, QStringLiteral("a load changed the file"));

    // What the file holds, read by nlohmann alone. The whole file must be the
    // value, so a NUL byte (which nlohmann takes for the end) makes it
    // unreadable.
    Json stored;
    Reference reference = Reference::unreadable;
    if (!bytes.contains('\0')) {
        try {
            stored = Json::parse(bytes.cbegin(), bytes.cend(), [](int depth, Json::parse_event_t, Json&) {
                if (depth > PREFERENCES_MAX_NESTING)
                    throw std::length_error("nested too deeply");
                return true;
            });
            reference = stored.is_object() ? Reference::object : Reference::unreadable;
        } catch (const Json::out_of_range&) {
            reference = Reference::unknown;
        } catch (const std::exception&) {
            reference = Reference::unreadable;
        }
    }
    if (reference == Reference::object) {
        for (const auto& [key, value] : stored.items())
            KESTRIN_FUZZ_CHECK(loaded.contains(key) && _same_value(loaded.at(key), value), QString::fromStdString(key));
    } else if (reference == Reference::unreadable) {
        KESTRIN_FUZZ_CHECK(loaded == store.defaults);
    }

    Json change = Json::object();
    change["allow_downgrades"] = true;
    const bool saved = store.save_preferences(change);
    const QByteArray after = _read(store.prefs_file);
    if (!saved) {
        KESTRIN_FUZZ_CHECK(after == bytes, QStringLiteral("a failed save changed the file"));
        KESTRIN_FUZZ_CHECK(reference != Reference::object, QStringLiteral("a save over a readable object failed"));
        return;
    }
    KESTRIN_FUZZ_CHECK(reference != Reference::unreadable, QStringLiteral("a save overwrote a file that holds no object"));
    for (const char c : after)
        KESTRIN_FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80, QStringLiteral("non-ASCII byte written"));

    // Every accepted file saves without changing other keys: re-read, it has
    // the same members with the same values, and every number in it is one
    // the file held, in the same text.
    const Json reloaded = store.load_preferences();
    _check_known_keys(reloaded);
    KESTRIN_FUZZ_CHECK(reloaded.at("allow_downgrades") == true);
    for (const auto& [key, value] : loaded.items())
        if (key != "allow_downgrades")
            KESTRIN_FUZZ_CHECK(reloaded.contains(key) && reloaded.at(key) == value, QString::fromStdString(key));
    KESTRIN_FUZZ_CHECK(reloaded.size() == loaded.size(), QStringLiteral("a save added or dropped members"));
    std::vector<std::string> before = _number_texts(bytes);
    std::vector<std::string> written = _number_texts(after);
    std::sort(before.begin(), before.end());
    std::sort(written.begin(), written.end());
    KESTRIN_FUZZ_CHECK(std::includes(before.begin(), before.end(), written.begin(), written.end()),
                       QStringLiteral("a save wrote a number the file did not hold"));

    // And what was saved is saved again byte for byte.
    KESTRIN_FUZZ_CHECK(store.save_preferences(Json::object()));
    KESTRIN_FUZZ_CHECK(_read(store.prefs_file) == after, QStringLiteral("a second save changed the file"));
}

} // namespace kestrin::fuzz
