#include "files/delivery_folder.h"

#include "common/error.h"
#include "common/file_kind.h"
#include "common/native_path.h"
#include "common/natural_order.h"
#include "common/text_rules.h"
#include "versioning/clip_names.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <vector>

namespace kestrin {

namespace {

bool _holds_version(QStringView name) { return !split_clip_name(name).version_digits.isEmpty(); }

/// The media that come as one file per clip, which a long take may split
/// into numbered parts (SH010_comp_v014_1.mov, _2.mov); the other media are
/// images, one file per frame.
constexpr std::array<QStringView, 8> MOVIE_EXTENSIONS = {u"mov", u"mxf", u"mp4", u"m4v",
                                                         u"avi", u"mkv", u"r3d", u"braw"};

bool _is_movie(QStringView extension)
{
    return std::find(MOVIE_EXTENSIONS.begin(), MOVIE_EXTENSIONS.end(), extension) != MOVIE_EXTENSIONS.end();
}

/// Whether the name @p raw (the system's bytes) ends in a media extension.
/// Looked at before the name is decoded: most files of a delivery are
/// frames, and what is no media needs no text at all.
bool _is_media_name(const char* raw, std::size_t size)
{
    const char* dot = raw + size;
    while (dot != raw && *dot != '.')
        --dot;
    if (dot == raw)
        return false; // no dot, or only a leading one
    const std::size_t length = size - std::size_t(dot + 1 - raw);
    char lower[8];
    if (length == 0 || length > sizeof lower)
        return false;
    for (std::size_t at = 0; at < length; ++at) {
        const char c = dot[1 + at];
        lower[at] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    const QLatin1String extension(lower, qsizetype(length));
    return std::any_of(DELIVERY_MEDIA_EXTENSIONS.begin(), DELIVERY_MEDIA_EXTENSIONS.end(),
                       [&](const QString& media) { return media == extension; });
}

bool _is_ascii(const char* raw, std::size_t size)
{
    return std::all_of(raw, raw + size, [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

/// A name as the scan compares and reports it: composed (NFC), as an EDL
/// holds it, whichever form the file system gives (macOS gives names
/// decomposed). Bytes that are not UTF-8 stay as path_from_native keeps them.
QString _composed(const char* raw, std::size_t size)
{
    if (_is_ascii(raw, size))
        return QString::fromLatin1(raw, qsizetype(size)); // composed already
    return path_from_native(QByteArrayView(raw, qsizetype(size))).normalized(QString::NormalizationForm_C);
}

/// Where an entry stands among its folder's: by its composed name, compared
/// naturally; two names the same once composed (or once undecodable bytes
/// are shown) by the system's bytes, so that the order never depends on the
/// order the system lists a folder in.
struct SortKey {
    QString name;
    QByteArray raw; ///< the system's bytes; for a file whose name is ASCII (and so its own bytes), empty

    static SortKey of(const char* raw, std::size_t size, bool keep_bytes)
    {
        SortKey key{_composed(raw, size), {}};
        if (keep_bytes || !_is_ascii(raw, size))
            key.raw = QByteArray(raw, qsizetype(size));
        return key;
    }
};

bool _before(const SortKey& a, const SortKey& b)
{
    if (a.name != b.name)
        return natural_less(a.name, b.name);
    return a.raw < b.raw;
}

/// A media file's name split for finding sequences: "shot_v014.1001.exr"
/// gives the rest "shot_v014", the separator "." and the frame "1001".
struct MediaName {
    SortKey key;       ///< the whole file name
    QString stem;      ///< without its extension
    QString extension; ///< lower case
    QString rest;      ///< the stem before the separator and frame; empty when it has no frame
    QChar separator;
};

MediaName _split_media(SortKey key)
{
    MediaName media{std::move(key), {}, {}, {}, {}};
    const QString& name = media.key.name;
    media.stem = name;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        media.stem = name.left(dot);
        media.extension = name.mid(dot + 1).toLower();
    }
    qsizetype frame = media.stem.size();
    while (frame > 0 && media.stem[frame - 1].isDigit())
        --frame;
    if (frame < media.stem.size() && frame > 1) {
        const QChar separator = media.stem[frame - 1];
        if (separator == u'.' || separator == u'_' || separator == u'-') {
            media.rest = media.stem.left(frame - 1);
            media.separator = separator;
        }
    }
    return media;
}

/// @p name without a stereo eye at its end ("_left", ".R") when the name
/// before the eye holds a version: the two eyes of a render are one version.
QString _without_eye(const QString& name)
{
    static constexpr std::array<QStringView, 4> EYES = {u"left", u"right", u"l", u"r"};
    for (const QStringView eye : EYES) {
        const qsizetype cut = name.size() - eye.size() - 1;
        if (cut <= 0 || !QStringView(name).endsWith(eye, Qt::CaseInsensitive))
            continue;
        const QChar separator = name[cut];
        if ((separator == u'.' || separator == u'_' || separator == u'-') && _holds_version(QStringView(name).left(cut)))
            return name.left(cut);
    }
    return name;
}

/// One thing a folder holds, in the order of its name: a clip (a movie, a
/// sequence, a still) or a folder to read.
struct Item {
    SortKey key;       ///< a folder: its name, key.raw its bytes; a clip: its first file's name
    QString clip_name; ///< a clip: its name
    bool folder = false;
};

/// A clip found, before the version folders around it have had their say.
struct Candidate {
    QString name;
    bool versioned = false;
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

/// A folder on the path the scan stands in: the root, and each folder
/// below it down to the one whose entries are being taken.
struct Level {
    QString name;                          ///< composed
    QByteArray raw;                        ///< the name as the system's bytes
    std::unique_ptr<DIR, DirCloser> dir;   ///< null while closed
    dev_t device = 0;                      ///< who the folder is, taken when it is closed, to know it again
    ino_t inode = 0;
    bool identified = false;
    QString lost;                          ///< why it could not be opened again; then its folders are not read
    std::vector<Item> items;               ///< what it holds, in path order
    std::size_t next = 0;                  ///< the first item not taken yet
    std::size_t first_candidate = 0;       ///< where its clips begin among the scan's candidates
    bool version_folder = false;
};

/// How many folders the scan holds open at most. The folders it stands in
/// above them are closed, and opened again when it comes back up to them,
/// so that no tree is too deep for the limit on open files (1,024 by
/// default); a delivery a few folders deep never closes one.
constexpr std::size_t MAX_OPEN_FOLDERS = 16;

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

QString _reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

/// The delivery folder as the user named it, links and all; -1 and errno
/// when it cannot be opened.
int _open_root(const QByteArray& path)
{
    int fd = -1;
    do
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

/// The entries of the folder open as @p fd; null with the reason in errno
/// when @p fd is -1 or they cannot be listed (@p fd is closed then).
DIR* _entries_of(int fd)
{
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (error == ENOMEM)
            throw std::bad_alloc();
        errno = error;
    }
    return dir;
}

class Scan {
public:
    explicit Scan(FolderScanControl* control) : control_(control) {}

    DeliveryBin run(const QString& path)
    {
        root_native_ = native_path(path);
        DIR* dir = _entries_of(_open_root(root_native_));
        if (dir == nullptr) {
            throw KestrinError(
                QStringLiteral("Cannot read the folder \"%1\": %2").arg(QDir::toNativeSeparators(path), _reason(errno)));
        }
        _enter(SortKey{QFileInfo(path).fileName().normalized(QString::NormalizationForm_C), {}}, dir);

        while (!levels_.empty()) {
            _check_cancel();
            Level& top = levels_.back();
            if (top.next == top.items.size()) {
                _leave();
                continue;
            }
            Item& item = top.items[top.next++];
            if (item.folder)
                _descend(item.key);
            else
                _emit(Candidate{std::move(item.clip_name), false});
        }
        return std::move(result_);
    }

private:
    enum class Kind { file, folder, other, folder_link, dangling };

    // ---- walking the tree

    /// Takes the entries of the folder open in @p dir, named @p name, and
    /// stands in it.
    void _enter(SortKey name, DIR* dir)
    {
        Level level;
        level.version_folder = _holds_version(name.name);
        level.name = std::move(name.name);
        level.raw = std::move(name.raw);
        level.dir.reset(dir);
        level.first_candidate = candidates_.size();
        levels_.push_back(std::move(level));
        if (levels_.back().version_folder)
            ++version_folders_;
        _read(levels_.back());
        // The folders above stay known by who they are; a few stay open.
        while (levels_.size() - first_open_ > MAX_OPEN_FOLDERS)
            _close_shallowest();
    }

    void _descend(const SortKey& folder)
    {
        Level& parent = levels_.back();
        if (!parent.dir) {
            _unreadable(folder.name, parent.lost);
            return;
        }
        // Relative to the folder that listed it, and never through a link:
        // a folder swapped for a link since it was listed is not followed.
        int fd = -1;
        for (;;) {
            fd = ::openat(::dirfd(parent.dir.get()), folder.raw.constData(), FOLDER_FLAGS);
            if (fd >= 0)
                break;
            if (errno == EINTR)
                continue;
            // Out of descriptors: one held higher up is given back first.
            if ((errno == EMFILE || errno == ENFILE) && _close_shallowest())
                continue;
            break;
        }
        DIR* dir = _entries_of(fd);
        if (dir == nullptr) {
            if (errno == ELOOP)
                ++result_.counts.folder_links; // a link now: not followed
            else
                _unreadable(folder.name, _reason(errno));
            return;
        }
        _enter(folder, dir);
    }

    /// Ends the folder the scan stands in, and goes back up to its parent,
    /// opening the parent again when it was closed.
    void _leave()
    {
        Level& top = levels_.back();
        if (top.version_folder) {
            _gather_version_folder(top);
            if (--version_folders_ == 0) {
                for (Candidate& candidate : candidates_)
                    _to_bin(candidate);
                candidates_.clear();
            }
        }
        const std::size_t at = levels_.size() - 1;
        if (at > 0 && first_open_ >= at)
            _reopen_parent(); // closed to bound the folders held open
        levels_.pop_back();
        first_open_ = std::min(first_open_, levels_.size());
    }

    /// Opens the closed parent of the folder the scan stands in again:
    /// through the folder's ".." while it is open, else (or when ".." is
    /// another folder now) down from the delivery folder by the names the
    /// folders had. Either way only the same folder as before is taken, so
    /// one moved meanwhile leads the scan nowhere outside the tree; a parent
    /// not found again has its folders still to read named as unreadable.
    void _reopen_parent()
    {
        const std::size_t parent_at = levels_.size() - 2;
        Level& top = levels_.back();
        Level& parent = levels_[parent_at];
        int fd = top.dir ? _open_again(::dirfd(top.dir.get()), "..", parent) : -1;
        if (fd < 0)
            fd = _open_from_root(parent_at);
        const bool found = fd >= 0;
        DIR* dir = _entries_of(fd);
        if (dir == nullptr) {
            parent.lost = found ? _reason(errno) : QStringLiteral("Moved while it was read");
            return;
        }
        parent.dir.reset(dir);
        first_open_ = parent_at;
    }

    /// Opens @p name in the folder @p from, and keeps it only when it is the
    /// folder @p expected was; -1 otherwise.
    static int _open_again(int from, const char* name, const Level& expected)
    {
        int fd = -1;
        do
            fd = ::openat(from, name, FOLDER_FLAGS);
        while (fd < 0 && errno == EINTR);
        struct stat status {};
        if (fd >= 0 && (::fstat(fd, &status) != 0 || !expected.identified || status.st_dev != expected.device
                        || status.st_ino != expected.inode)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    /// The folder of levels_[@p at] opened down from the delivery folder,
    /// each folder on the way the same as before; -1 when one is not.
    int _open_from_root(std::size_t at) const
    {
        int fd = _open_root(root_native_);
        if (fd >= 0) {
            const int same = _open_again(fd, ".", levels_.front());
            ::close(fd);
            fd = same;
        }
        for (std::size_t level = 1; level <= at && fd >= 0; ++level) {
            const int next = _open_again(fd, levels_[level].raw.constData(), levels_[level]);
            ::close(fd);
            fd = next;
        }
        return fd;
    }

    /// Closes the open folder highest up, but never the one the scan stands
    /// in; answers whether there was one.
    bool _close_shallowest()
    {
        if (first_open_ + 1 >= levels_.size())
            return false;
        Level& level = levels_[first_open_++];
        struct stat status {};
        level.identified = ::fstat(::dirfd(level.dir.get()), &status) == 0;
        level.device = status.st_dev;
        level.inode = status.st_ino;
        level.dir.reset();
        return true;
    }

    /// The path of @p name below the delivery folder, in the folder the
    /// scan stands in.
    QString _path_of(const QString& name) const
    {
        QString path;
        for (std::size_t at = 1; at < levels_.size(); ++at)
            path += levels_[at].name + u'/';
        return path + name;
    }

    void _unreadable(const QString& name, const QString& reason)
    {
        result_.counts.unreadable.push_back(UnreadableFolder{_path_of(name), reason});
    }

    // ---- one folder's entries

    /// Takes every entry of @p level's folder, and what it holds in path order.
    void _read(Level& level)
    {
        ++result_.counts.folders;
        DIR* dir = level.dir.get();
        std::vector<MediaName> media;
        std::vector<Item> items;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                if (errno != 0) {
                    // What was listed before the failure stays; the folder is named.
                    const QString reason = _reason(errno);
                    QString path = _path_of(QString());
                    path.chop(1);
                    result_.counts.unreadable.push_back(UnreadableFolder{path.isEmpty() ? QStringLiteral(".") : path, reason});
                }
                break;
            }
            _check_cancel();
            const char* raw = entry->d_name;
            if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
                continue;
            const std::size_t size = std::strlen(raw);
            switch (_kind_of(::dirfd(dir), entry)) {
            case Kind::folder:
                if (raw[0] == '.')
                    ++result_.counts.hidden;
                else
                    items.push_back(Item{SortKey::of(raw, size, true), {}, true});
                break;
            case Kind::file:
                ++result_.counts.files;
                _report();
                if (raw[0] == '.')
                    ++result_.counts.hidden;
                else if (_is_media_name(raw, size))
                    media.push_back(_split_media(SortKey::of(raw, size, false)));
                else
                    ++result_.counts.not_media;
                break;
            case Kind::other:
                ++result_.counts.files;
                ++result_.counts.not_media;
                break;
            case Kind::folder_link: ++result_.counts.folder_links; break;
            case Kind::dangling: ++result_.counts.dangling_links; break;
            }
        }
        std::vector<Item> clips = _clips_of(media);
        items.insert(items.end(), std::make_move_iterator(clips.begin()), std::make_move_iterator(clips.end()));
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return _before(a.key, b.key); });
        level.items = std::move(items);
    }

    Kind _kind_of(int dir_fd, const dirent* entry) const
    {
        struct stat status {};
        switch (entry->d_type) {
        case DT_REG: return Kind::file;
        case DT_DIR: return Kind::folder;
        case DT_LNK:
            // A link to a file is that file; a link to a folder is not
            // followed, so that no loop of links can hold the scan.
            if (::fstatat(dir_fd, entry->d_name, &status, 0) != 0)
                return Kind::dangling;
            return S_ISDIR(status.st_mode) ? Kind::folder_link : S_ISREG(status.st_mode) ? Kind::file : Kind::other;
        case DT_UNKNOWN:
            // Some file systems (network shares among them) do not say.
            if (::fstatat(dir_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return Kind::other;
            if (S_ISLNK(status.st_mode)) {
                if (::fstatat(dir_fd, entry->d_name, &status, 0) != 0)
                    return Kind::dangling;
                return S_ISDIR(status.st_mode) ? Kind::folder_link
                                               : S_ISREG(status.st_mode) ? Kind::file : Kind::other;
            }
            return S_ISDIR(status.st_mode) ? Kind::folder : S_ISREG(status.st_mode) ? Kind::file : Kind::other;
        default: return Kind::other;
        }
    }

    /// The clips of one folder's media: sequences of several frames, movies
    /// in numbered parts, and every other file alone; the eyes of a stereo
    /// render, and files that give the same name, are one clip.
    static std::vector<Item> _clips_of(std::vector<MediaName>& media)
    {
        std::map<std::tuple<QString, QChar, QString>, std::vector<std::size_t>> groups;
        for (std::size_t at = 0; at < media.size(); ++at)
            if (!media[at].rest.isEmpty())
                groups[{media[at].rest, media[at].separator, media[at].extension}].push_back(at);
        std::vector<Item> clips;
        for (const auto& [key, frames] : groups) {
            if (frames.size() < 2)
                continue;
            const std::size_t first = *std::min_element(frames.begin(), frames.end(), [&](std::size_t a, std::size_t b) {
                return _before(media[a].key, media[b].key);
            });
            clips.push_back(Item{media[first].key, _without_eye(std::get<0>(key)), false});
        }
        for (MediaName& file : media) {
            if (!file.rest.isEmpty() && groups.at({file.rest, file.separator, file.extension}).size() > 1)
                continue;
            // A movie split in numbered files is that version, also when
            // only one part is there.
            const bool part = _is_movie(file.extension) && !file.rest.isEmpty()
                && _holds_version(_without_eye(file.rest));
            clips.push_back(Item{std::move(file.key), _without_eye(part ? file.rest : file.stem), false});
        }
        if (clips.size() < 2)
            return clips;
        // One name, one clip: a preview movie beside its frames, the eyes
        // of a stereo pair. It stands where its first file does.
        QHash<QString, std::size_t> first_of;
        std::vector<Item> merged;
        merged.reserve(clips.size());
        for (Item& clip : clips) {
            const auto found = first_of.constFind(clip.clip_name);
            if (found == first_of.constEnd()) {
                first_of.insert(clip.clip_name, merged.size());
                merged.push_back(std::move(clip));
            } else if (_before(clip.key, merged[*found].key)) {
                merged[*found].key = std::move(clip.key);
            }
        }
        return merged;
    }

    // ---- clips

    /// A version folder is one clip when nothing under it names another
    /// version: frames a folder or two down, a thumbnail or a preview movie
    /// beside them are all that version.
    void _gather_version_folder(const Level& folder)
    {
        const auto begin = candidates_.begin() + std::ptrdiff_t(folder.first_candidate);
        if (begin == candidates_.end())
            return;
        const Candidate* named = nullptr;
        for (auto candidate = begin; candidate != candidates_.end(); ++candidate) {
            if (!candidate->versioned)
                continue;
            if (candidate->name.compare(folder.name, Qt::CaseInsensitive) != 0)
                return; // another version: the folder holds clips, it is none
            if (named == nullptr)
                named = &*candidate;
        }
        Candidate one{named != nullptr ? named->name : folder.name, true};
        candidates_.erase(begin, candidates_.end());
        candidates_.push_back(std::move(one));
    }

    void _emit(Candidate candidate)
    {
        candidate.versioned = _holds_version(candidate.name);
        if (version_folders_ == 0)
            _to_bin(candidate);
        else
            candidates_.push_back(std::move(candidate)); // until the version folders around it are read
    }

    void _to_bin(const Candidate& candidate)
    {
        if (!candidate.versioned) {
            ++result_.counts.without_version;
            return;
        }
        result_.bin.append(unicode_lower(split_clip_name(candidate.name).base_name), BinClip{candidate.name, QString()});
        ++result_.counts.clips;
    }

    void _check_cancel() const
    {
        if (control_ != nullptr && control_->cancel.load(std::memory_order_relaxed))
            throw FolderScanCancelled{};
    }

    void _report()
    {
        constexpr std::size_t EVERY = 256;
        if (control_ != nullptr && control_->progress && result_.counts.files % EVERY == 0)
            control_->progress(result_.counts.files, result_.counts.folders);
    }

    FolderScanControl* control_;
    QByteArray root_native_;
    DeliveryBin result_;
    std::vector<Level> levels_;
    std::size_t first_open_ = 0; ///< levels_ from here on are open, those before it closed
    std::vector<Candidate> candidates_;
    std::size_t version_folders_ = 0; ///< of levels_
};

} // namespace

DeliveryBin read_delivery_folder(const QString& folder, FolderScanControl* control)
{
    Scan scan(control);
    QString root = folder;
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    DeliveryBin read = scan.run(root);
    if (control != nullptr && control->progress)
        control->progress(read.counts.files, read.counts.folders);
    return read;
}

} // namespace kestrin
