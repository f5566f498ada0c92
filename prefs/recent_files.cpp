/*
 * Keeps the recent-import list and each kind's last folder in memory. The constructor reads them
 * once from recent.json, and _store rewrites the whole file after every add, remove or clear.
 * Kinds are stored by name through KIND_NAMES, and paths pass through native_path on the way out
 * and path_from_native on the way back in. Parts of the file that cannot be read are skipped, and
 * a failed write is swallowed, so the list in memory stays either way.
 */
#include "prefs/recent_files.h"

#include "common/atomic_file.h"
#include "common/native_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace kestrin {

namespace {

using Json = nlohmann::ordered_json;

// Indexed by int(RecentKind), so the order must match the enum (edl, bin, delivery_folder); every
// loop over kinds assumes these three names.
constexpr const char* KIND_NAMES[] = {"edl", "bin", "delivery_folder"};

// An unknown name, such as one written by another version, gives nullopt, and the caller then
// skips that entry.
std::optional<RecentKind> _kind_named(const std::string& name)
{
    for (int kind = 0; kind < 3; ++kind)
        if (name == KIND_NAMES[kind])
            return RecentKind(kind);
    return std::nullopt;
}

std::string _utf8(const QString& text)
{
    const QByteArray bytes = native_path(text); // a name's stray bytes kept as they are
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// get<std::string> throws on a non-string, so every caller checks is_string first.
QString _text(const Json& value) { return path_from_native(QByteArray::fromStdString(value.get<std::string>())); }

} // namespace

QString platform_state_base()
{
    const QString home = qEnvironmentVariable("HOME");
#if defined(Q_OS_MACOS)
    return home.isEmpty() ? QString() : home + QStringLiteral("/Library/Application Support");
#else
    // The XDG rule: a relative or empty XDG_STATE_HOME is to be ignored.
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/state");
#endif
}

RecentFiles::RecentFiles(const QString& folder)
    : file_(folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("recent.json")))
{
    if (file_.isEmpty())
        return;
    QFile stored(file_);
    if (!stored.open(QIODevice::ReadOnly))
        return;
    // A list damaged or written by another version is no reason to stop:
    // what can be read of it is kept, the rest starts afresh.
    const Json json = Json::parse(stored.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        return;
    if (const auto recent = json.find("recent"); recent != json.end() && recent->is_array()) {
        for (const Json& entry : *recent) {
            if (!entry.is_object() || !entry.contains("kind") || !entry.contains("path") || !entry["kind"].is_string()
                || !entry["path"].is_string())
                continue;
            // Once MOST entries are kept, the rest of the stored list is ignored; since it was
            // written newest first, the oldest are the ones dropped.
            if (const std::optional<RecentKind> kind = _kind_named(entry["kind"].get<std::string>());
                kind && entries_.size() < MOST)
                entries_.push_back(RecentFile{*kind, _text(entry["path"])});
        }
    }
    if (const auto folders = json.find("folders"); folders != json.end() && folders->is_object()) {
        for (int kind = 0; kind < 3; ++kind)
            if (const auto found = folders->find(KIND_NAMES[kind]); found != folders->end() && found->is_string())
                folders_[kind] = _text(*found);
    }
}

void RecentFiles::add(RecentKind kind, const QString& path)
{
    // Entries match by path alone: adding a path stored as a bin again as an edl leaves one entry,
    // first, with the new kind.
    std::erase_if(entries_, [&](const RecentFile& entry) { return entry.path == path; });
    entries_.insert(entries_.begin(), RecentFile{kind, path});
    if (entries_.size() > MOST)
        entries_.resize(MOST);
    // A delivery folder's own folder is where the next one is chosen from.
    folders_[int(kind)] = QFileInfo(path).absolutePath();
    _store();
}

void RecentFiles::remove(const QString& path)
{
    std::erase_if(entries_, [&](const RecentFile& entry) { return entry.path == path; });
    _store();
}

void RecentFiles::clear()
{
    entries_.clear();
    _store();
}

QString RecentFiles::last_folder(RecentKind kind) const { return folders_[int(kind)]; }

void RecentFiles::_store() const
{
    if (file_.isEmpty())
        return;
    Json json = Json::object();
    Json recent = Json::array();
    for (const RecentFile& entry : entries_)
        recent.push_back(Json{{"kind", KIND_NAMES[int(entry.kind)]}, {"path", _utf8(entry.path)}});
    json["recent"] = std::move(recent);
    Json folders = Json::object();
    for (int kind = 0; kind < 3; ++kind)
        if (!folders_[kind].isEmpty())
            folders[KIND_NAMES[kind]] = _utf8(folders_[kind]);
    json["folders"] = std::move(folders);
    try {
        QDir().mkpath(QFileInfo(file_).absolutePath());
        // The replace handler puts U+FFFD in place of invalid UTF-8 instead of throwing, so a
        // name's stray bytes cannot make dump fail.
        const std::string text = json.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
        write_file_atomically(file_, QByteArrayView(text.data(), qsizetype(text.size())));
    } catch (const std::exception&) {
        // The list is a convenience: one that cannot be kept stays for this run.
    }
}

} // namespace kestrin
