#include "prefs/preferences_manager.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtGlobal>

#include <exception>
#include <utility>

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

// The file's top-level JSON object. Throws when the file cannot be read, is
// not valid JSON, is nested deeper than PREFERENCES_MAX_NESTING (copying and
// writing a value recurse once per level, so a file nested a million levels
// deep would overflow the stack), or holds anything but an object.
Json _read_object(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KestrinError(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw KestrinError(file.errorString());
    Json value = Json::parse(bytes.cbegin(), bytes.cend(), [](int depth, Json::parse_event_t, Json&) {
        if (depth > PREFERENCES_MAX_NESTING)
            throw KestrinError(QStringLiteral("the preferences file is nested too deeply"));
        return true;
    });
    if (!value.is_object())
        throw KestrinError(QStringLiteral("the preferences file does not hold a JSON object"));
    return value;
}

QString _reason(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const KestrinError*>(&failure))
        return error->message();
    return QString::fromLocal8Bit(failure.what());
}

// Existing keys keep their place; new ones go to the end in the given order.
void _overlay(Json& target, const Json& source)
{
    for (const auto& [key, value] : source.items())
        target[key] = value;
}

void _append_indent(std::string& out, int level)
{
    out.append(std::size_t(level) * 2, ' ');
}

void _serialize_value(std::string& out, const Json& value, int level)
{
    if (value.is_object() || value.is_array()) {
        const bool object = value.is_object();
        if (value.empty()) {
            out += object ? "{}" : "[]";
            return;
        }
        out += object ? '{' : '[';
        out += '\n';
        std::size_t remaining = value.size();
        for (auto it = value.begin(); it != value.end(); ++it) {
            _append_indent(out, level + 1);
            if (object) {
                out += Json(it.key()).dump(-1, ' ', true);
                out += ": ";
            }
            _serialize_value(out, it.value(), level + 1);
            if (--remaining > 0)
                out += ',';
            out += '\n';
        }
        _append_indent(out, level);
        out += object ? '}' : ']';
        return;
    }
    // Leaves: nlohmann's own output, ASCII-only with lower-case \uXXXX
    // escapes (surrogate pairs beyond the BMP) and its shortest numbers.
    // Invalid UTF-8 in a text throws, which makes the save fail.
    out += value.dump(-1, ' ', true);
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

Json PreferencesManager::load_preferences() const
{
    try {
        if (QFileInfo::exists(prefs_file)) {
            const Json stored = _read_object(prefs_file);
            Json result = defaults;
            _overlay(result, stored);
            return result;
        }
        // First start: leave the default file for the user to find. Whether
        // it could be written changes nothing about what we use now.
        static_cast<void>(save_preferences(defaults));
    } catch (const std::exception&) {
        // Any unreadable file means the defaults, without a word.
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
        // file we cannot read as an object is never overwritten.
        Json merged = Json::object();
        if (QFileInfo::exists(prefs_file)) {
            try {
                merged = _read_object(prefs_file);
            } catch (const std::exception& failure) {
                return fail(QStringLiteral("\"%1\" cannot be read as preferences, so it is left as it is: %2")
                                .arg(shown, _reason(failure)));
            }
        }
        _overlay(merged, preferences);

        const std::string text = serialize_preferences(merged);
        QSaveFile file(prefs_file);
        if (!file.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("Cannot write \"%1\": %2").arg(shown, file.errorString()));
        // commit() would rename even when flushing Qt's write buffer failed
        // (a full disk): flush here and check.
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(QStringLiteral("Cannot write \"%1\": %2").arg(shown, reason));
        }
        if (!file.commit())
            return fail(QStringLiteral("Cannot write \"%1\": %2").arg(shown, file.errorString()));
        return true;
    } catch (const std::exception& failure) {
        return fail(QStringLiteral("Cannot write \"%1\": %2").arg(shown, _reason(failure)));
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
    std::string out;
    _serialize_value(out, object, 0);
    return out;
}

} // namespace kestrin
