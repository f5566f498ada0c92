#include "state/recent_files.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "common/file_kind.h"
#include "common/native_path.h"
#include "common/regular_file.h"
#include "common/utf8_scan.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace kestrin {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* KIND_NAMES[] = {"edl", "bin", "delivery_folder"};

/// Beside a name that is not valid UTF-8, under its key with this after it,
/// its bytes in base64. The key itself holds the name with U+FFFD for each
/// stray byte, which an older Kestrin and a person can still read.
constexpr char BYTES_SUFFIX[] = "_bytes";

/// The list is three levels deep; a file nested far deeper is no list.
constexpr int MOST_NESTING = 16;

/// Why a stored list cannot be taken as one, in words that follow its name.
class DamagedList : public KestrinError {
public:
    using KestrinError::KestrinError;
};

QString _not_the_shape() { return QStringLiteral("does not hold a list of recent files"); }

std::optional<RecentKind> _kind_named(const std::string& name)
{
    for (int kind = 0; kind < 3; ++kind)
        if (name == KIND_NAMES[kind])
            return RecentKind(kind);
    return std::nullopt;
}

/// The path stored under @p key of @p holder.
/// @throws DamagedList when it is not there as text, or its bytes are not base64.
QString _stored_path(const Json& holder, const std::string& key)
{
    const auto text = holder.find(key);
    if (text == holder.end() || !text->is_string())
        throw DamagedList(_not_the_shape());
    const auto bytes = holder.find(key + BYTES_SUFFIX);
    if (bytes == holder.end())
        return path_from_native(QByteArray::fromStdString(text->get<std::string>()));
    if (!bytes->is_string())
        throw DamagedList(_not_the_shape());
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(bytes->get<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw DamagedList(_not_the_shape());
    return path_from_native(*decoded);
}

/// Stores @p path under @p key of @p holder, and its bytes beside it when
/// they are not valid UTF-8.
void _put_path(Json& holder, const std::string& key, const QString& path)
{
    const QByteArray bytes = native_path(path);
    holder[key] = bytes.toStdString(); // stray bytes dumped as U+FFFD
    if (scan_utf8(bytes).valid_end != bytes.size())
        holder[key + BYTES_SUFFIX] = bytes.toBase64().toStdString();
}

Json _parse(const QByteArray& bytes)
{
    // nlohmann would take a NUL byte for the end of the text.
    if (bytes.contains('\0'))
        throw DamagedList(QStringLiteral("is not valid JSON"));
    try {
        return Json::parse(bytes.toStdString(), [](int depth, Json::parse_event_t, Json&) {
            if (depth > MOST_NESTING)
                throw DamagedList(_not_the_shape());
            return true;
        });
    } catch (const Json::exception&) {
        throw DamagedList(QStringLiteral("is not valid JSON"));
    }
}

QString _shown(const QString& path) { return QDir::toNativeSeparators(path); }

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
    if (!file_.isEmpty())
        _read();
}

void RecentFiles::_read()
{
    struct stat opened {};
    std::optional<QByteArray> bytes;
    try {
        bytes = read_regular_file(file_, MOST_BYTES, &opened);
    } catch (const NotARegularFileError& failure) {
        _keep_in_memory(QStringLiteral("\"%1\" is %2, not a list of recent files, so it is left alone and "
                                       "Open Recent is not kept after this run.")
                            .arg(_shown(file_), file_kind_words(failure.mode()).value_or(QString())));
        return;
    } catch (const FileTooLargeError&) {
        _set_aside(QStringLiteral("is larger than %1 MiB").arg(MOST_BYTES >> 20), opened);
        return;
    } catch (const std::exception& failure) {
        _keep_in_memory(QStringLiteral("The recent-files list \"%1\" could not be read (%2), so it is left alone "
                                       "and Open Recent is not kept after this run.")
                            .arg(_shown(file_), message_of(failure)));
        return;
    }
    if (!bytes)
        return; // a first start

    std::vector<RecentFile> entries;
    QString folders[3];
    std::optional<RecentPair> pair;
    try {
        const Json json = _parse(*bytes);
        if (!json.is_object())
            throw DamagedList(_not_the_shape());
        if (const auto recent = json.find("recent"); recent != json.end()) {
            if (!recent->is_array())
                throw DamagedList(_not_the_shape());
            for (const Json& entry : *recent) {
                if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string())
                    throw DamagedList(_not_the_shape());
                const QString path = _stored_path(entry, "path");
                // A kind that a later Kestrin added is passed over, not damage.
                if (const std::optional<RecentKind> kind = _kind_named(entry["kind"].get<std::string>());
                    kind && entries.size() < MOST)
                    entries.push_back(RecentFile{*kind, path});
            }
        }
        if (const auto stored = json.find("folders"); stored != json.end()) {
            if (!stored->is_object())
                throw DamagedList(_not_the_shape());
            for (int kind = 0; kind < 3; ++kind)
                if (stored->contains(KIND_NAMES[kind]))
                    folders[kind] = _stored_path(*stored, KIND_NAMES[kind]);
        }
        // An older Kestrin wrote no pair; the list loads all the same.
        if (const auto stored = json.find("pair"); stored != json.end()) {
            if (!stored->is_object() || !stored->contains("bin_kind") || !(*stored)["bin_kind"].is_string())
                throw DamagedList(_not_the_shape());
            const QString edl = _stored_path(*stored, "edl");
            const QString bin = _stored_path(*stored, "bin");
            // A bin of a kind that a later Kestrin added is passed over, not damage.
            if (const std::optional<RecentKind> kind = _kind_named((*stored)["bin_kind"].get<std::string>());
                kind && *kind != RecentKind::edl)
                pair = RecentPair{edl, *kind, bin};
        }
    } catch (const DamagedList& damage) {
        _set_aside(damage.message(), opened);
        return;
    }
    entries_ = std::move(entries);
    std::move(std::begin(folders), std::end(folders), std::begin(folders_));
    pair_ = std::move(pair);
}

void RecentFiles::_set_aside(const QString& reason, const struct stat& opened)
{
    const auto cannot = [&](const QString& why) {
        _keep_in_memory(QStringLiteral("The recent-files list \"%1\" %2 and could not be set aside (%3), so it is "
                                       "left alone and Open Recent is not kept after this run.")
                            .arg(_shown(file_), reason, why));
    };
    // Only the file that was read is renamed: something that took its place
    // since (a named pipe, say) is not to be given a regular file's name.
    if (identity_of(file_) != FileIdentity::of(opened))
        return cannot(QStringLiteral("it changed while it was read"));
    int error = EEXIST;
    for (int attempt = 1; attempt <= MOST_SET_ASIDE && error == EEXIST; ++attempt) {
        QString aside = file_ + QStringLiteral(".damaged");
        if (attempt > 1)
            aside += QStringLiteral("-%1").arg(attempt);
        if (rename_without_replacing(file_, aside)) {
            notice_ = QStringLiteral("The recent-files list \"%1\" %2, so it was set aside as \"%3\" and a new list "
                                     "begun.")
                          .arg(_shown(file_), reason, QFileInfo(aside).fileName());
            return;
        }
        error = errno;
    }
    cannot(QString::fromLocal8Bit(std::strerror(error)));
}

void RecentFiles::_keep_in_memory(const QString& notice)
{
    notice_ = notice;
    stored_ = false;
}

void RecentFiles::add(RecentKind kind, const QString& path)
{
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
    if (pair_ && (pair_->edl == path || pair_->bin == path))
        pair_.reset();
    _store();
}

void RecentFiles::clear()
{
    entries_.clear();
    pair_.reset();
    _store();
}

void RecentFiles::set_pair(const RecentPair& pair)
{
    if (pair_ == pair)
        return;
    pair_ = pair;
    _store();
}

QString RecentFiles::last_folder(RecentKind kind) const { return folders_[int(kind)]; }

void RecentFiles::_store() const
{
    if (file_.isEmpty() || !stored_)
        return;
    Json json = Json::object();
    Json recent = Json::array();
    for (const RecentFile& entry : entries_) {
        Json stored{{"kind", KIND_NAMES[int(entry.kind)]}};
        _put_path(stored, "path", entry.path);
        recent.push_back(std::move(stored));
    }
    json["recent"] = std::move(recent);
    Json folders = Json::object();
    for (int kind = 0; kind < 3; ++kind)
        if (!folders_[kind].isEmpty())
            _put_path(folders, KIND_NAMES[kind], folders_[kind]);
    json["folders"] = std::move(folders);
    if (pair_) {
        Json pair{{"bin_kind", KIND_NAMES[int(pair_->bin_kind)]}};
        _put_path(pair, "edl", pair_->edl);
        _put_path(pair, "bin", pair_->bin);
        json["pair"] = std::move(pair);
    }
    try {
        QDir().mkpath(QFileInfo(file_).absolutePath());
        const std::string text = json.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
        // Onto the list's own name: a link there gives way, and the file it
        // led to, which need not be ours, is never written.
        write_file_atomically(file_, QByteArrayView(text.data(), qsizetype(text.size())), LinkAtPath::replace);
    } catch (const std::exception&) {
        // The list is a convenience: one that cannot be kept stays for this run.
    }
}

} // namespace kestrin
