#pragma once

// The user's two lasting choices in one JSON file. Loading never fails (it
// falls back to the defaults); saving answers true or false and never
// overwrites a file it cannot read as a JSON object, nor anything at the
// path that is not a regular file. Other keys in the file survive every save
// in their place, their numbers in their exact text.

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <string>

namespace kestrin {

using Json = nlohmann::ordered_json;

/// @brief A file nested deeper than this counts as unreadable: the store's
/// copies and its writer recurse once per level.
inline constexpr int PREFERENCES_MAX_NESTING = 512;

class PreferencesManager {
public:
    /// @brief Sets the fields and creates prefs_dir with its parents.
    /// @param app_name folder name below the platform's preferences folder.
    /// @param base_dir when given, used in place of the platform's folder
    ///        (prefs_dir is base_dir/app_name), so tests never touch a home.
    /// @throws KestrinError when the folder cannot be created.
    explicit PreferencesManager(const QString& app_name = QStringLiteral("Kestrin"),
                                const std::optional<QString>& base_dir = std::nullopt);

    QString app_name;
    QString prefs_dir;
    QString prefs_file;
    Json defaults; ///< auto_prompt_secondary = false, allow_downgrades = false

    /// @brief The file laid over the defaults; creates the default file when
    /// missing. Never fails: any failure gives a copy of the defaults, and
    /// then @p failure_reason, when given, says in plain words why the file
    /// could not be read (it stays empty when the file was read or was not
    /// there). A number beyond a double's range reads as infinite, one too
    /// small for it but not zero as the smallest double of its sign.
    Json load_preferences(QString* failure_reason = nullptr) const;

    /// @brief Merges @p preferences into the file (existing keys in place, new
    /// ones appended) and writes it in the fixed layout. False on any failure;
    /// then @p failure_reason, when given, says why (naming the file).
    bool save_preferences(const Json& preferences, QString* failure_reason = nullptr) const;

    /// @brief The value under @p key after load_preferences, else @p default_value.
    std::optional<Json> get_preference(const std::string& key,
                                       const std::optional<Json>& default_value = std::nullopt) const;

    /// @brief Loads, then saves the one key; the save's result.
    bool set_preference(const std::string& key, const Json& value) const;
};

/// @brief The platform's preferences base folder: ~/Library/Application Support
/// on macOS, $XDG_CONFIG_HOME (default ~/.config) elsewhere.
QString platform_preferences_base();

/// @brief A stored value counts as on when it is true, a non-zero number, or a
/// non-empty text, array or object.
bool preference_truth(const Json& value);

/// @brief The fixed layout: two-space indent, "key": value, ASCII only with
/// lower-case \uXXXX escapes, no line break after the last brace. Numbers are
/// written from their values; a save puts the file's own texts back.
std::string serialize_preferences(const Json& object);

} // namespace kestrin
