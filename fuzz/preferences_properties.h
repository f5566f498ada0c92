#pragma once

// What the preferences fuzz target checks, whatever bytes the file holds: a load
// always answers both known keys first and leaves the file alone, and a save
// either merges into a file it could read or answers false and leaves the
// bytes as they were.

#include "fuzz/fuzz_support.h"

#include "prefs/preferences_manager.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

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

    // What the file holds, read the way the store reads it.
    Json stored;
    bool readable_object = false;
    try {
        stored = Json::parse(bytes.cbegin(), bytes.cend(), [](int depth, Json::parse_event_t, Json&) {
            if (depth > PREFERENCES_MAX_NESTING)
                throw std::length_error("nested too deeply");
            return true;
        });
        readable_object = stored.is_object();
    } catch (const std::exception&) {
        readable_object = false;
    }
    if (readable_object) {
        for (const auto& [key, value] : stored.items())
            KESTRIN_FUZZ_CHECK(loaded.contains(key) && loaded.at(key) == value, QString::fromStdString(key));
    } else {
        KESTRIN_FUZZ_CHECK(loaded == store.defaults);
    }

    Json change = Json::object();
    change["allow_downgrades"] = true;
    const bool saved = store.save_preferences(change);
    const QByteArray after = _read(store.prefs_file);
    if (!saved) {
        KESTRIN_FUZZ_CHECK(after == bytes, QStringLiteral("a failed save changed the file"));
        KESTRIN_FUZZ_CHECK(!readable_object, QStringLiteral("a save over a readable object failed"));
        return;
    }
    KESTRIN_FUZZ_CHECK(readable_object, QStringLiteral("a save overwrote a file that holds no object"));
    for (const char c : after)
        KESTRIN_FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80, QStringLiteral("non-ASCII byte written"));
    const Json reloaded = store.load_preferences();
    _check_known_keys(reloaded);
    KESTRIN_FUZZ_CHECK(reloaded.at("allow_downgrades") == true);
    for (const auto& [key, value] : stored.items())
        if (key != "allow_downgrades")
            KESTRIN_FUZZ_CHECK(reloaded.contains(key) && reloaded.at(key) == value, QString::fromStdString(key));
}

} // namespace kestrin::fuzz
