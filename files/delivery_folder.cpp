#include "files/delivery_folder.h"

#include "common/error.h"
#include "common/file_kind.h"
#include "common/native_path.h"
#include "common/natural_order.h"
#include "common/text_rules.h"
#include "versioning/clip_names.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace kestrin {

namespace {

bool _holds_version(QStringView name) { return !split_clip_name(name).version_digits.isEmpty(); }

bool _is_media(QStringView extension)
{
    const QString lower = extension.toString().toLower();
    return DELIVERY_MEDIA_EXTENSIONS.contains(lower);
}

/// A media file's name split for finding sequences: "shot_v014.1001.exr"
/// gives the rest "shot_v014", the separator "." and the frame "1001".
struct MediaName {
    QString name;      ///< the whole file name
    QString stem;      ///< without its extension
    QString extension; ///< lower case
    QString rest;      ///< the stem before the separator and frame; empty when it has no frame
    QChar separator;
};

MediaName _split_media(const QString& name)
{
    MediaName media{name, name, {}, {}, {}};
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

/// One thing a folder holds, in the order of its name: a clip (a movie, a
/// sequence, a still) or a folder to read.
struct Item {
    QString sort_name;
    QString clip_name; ///< a clip: its name
    QString folder;    ///< a folder: its full path; empty for a clip
};

class Scan {
public:
    Scan(FolderScanControl* control) : control_(control) {}

    DeliveryBin result;

    /// Reads @p path, whose name is @p name; @p root: the delivery itself,
    /// whose failure to open is the whole scan's.
    void read_folder(const QString& path, const QString& name, bool root = false)
    {
        _check_cancel();
        const QByteArray native = native_path(path);
        int fd = -1;
        do
            fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (dir == nullptr) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            const QString reason = QString::fromLocal8Bit(std::strerror(error));
            if (root)
                throw KestrinError(QStringLiteral("Cannot read the folder \"%1\": %2")
                                       .arg(QDir::toNativeSeparators(path), reason));
            if (result.counts.unreadable_folders++ == 0)
                result.counts.unreadable_reason = reason;
            return;
        }
        const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
        ++result.counts.folders;

        std::vector<MediaName> media;
        std::vector<Item> items;
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            _check_cancel();
            const char* raw = entry->d_name;
            if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
                continue;
            const QString entry_name = path_from_native(raw);
            switch (_kind_of(::dirfd(dir), entry)) {
            case Kind::folder:
                if (entry_name.startsWith(u'.'))
                    ++result.counts.hidden;
                else
                    items.push_back(Item{entry_name, {}, path + u'/' + entry_name});
                break;
            case Kind::file:
                ++result.counts.files;
                _report();
                if (entry_name.startsWith(u'.')) {
                    ++result.counts.hidden;
                    break;
                }
                if (MediaName split = _split_media(entry_name); _is_media(split.extension))
                    media.push_back(std::move(split));
                else
                    ++result.counts.not_media;
                break;
            case Kind::other:
                ++result.counts.files;
                ++result.counts.not_media;
                break;
            case Kind::folder_link:
                ++result.counts.folder_links;
                break;
            case Kind::dangling:
                ++result.counts.dangling_links;
                break;
            }
        }

        std::vector<Item> clips = _clips_of(media);
        // A version folder that holds one sequence or one movie is that clip.
        if (clips.size() == 1 && _holds_version(name) && !_holds_version(clips.front().clip_name))
            clips.front().clip_name = name;
        items.insert(items.end(), clips.begin(), clips.end());
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return natural_less(a.sort_name, b.sort_name); });
        for (const Item& item : items) {
            if (!item.folder.isEmpty())
                read_folder(item.folder, item.sort_name, false);
            else
                _add_clip(item.clip_name);
        }
    }

private:
    enum class Kind { file, folder, other, folder_link, dangling };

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

    /// The clips of one folder's media: sequences of several frames, and
    /// every other file alone.
    static std::vector<Item> _clips_of(const std::vector<MediaName>& media)
    {
        std::map<std::tuple<QString, QChar, QString>, std::vector<const MediaName*>> groups;
        for (const MediaName& file : media)
            if (!file.rest.isEmpty())
                groups[{file.rest, file.separator, file.extension}].push_back(&file);
        std::vector<Item> clips;
        for (const auto& [key, frames] : groups) {
            if (frames.size() < 2)
                continue;
            const MediaName* first = *std::min_element(frames.begin(), frames.end(), [](const auto* a, const auto* b) {
                return natural_less(a->name, b->name);
            });
            clips.push_back(Item{first->name, std::get<0>(key), {}});
        }
        for (const MediaName& file : media) {
            const bool in_sequence = !file.rest.isEmpty()
                && groups.at({file.rest, file.separator, file.extension}).size() > 1;
            if (!in_sequence)
                clips.push_back(Item{file.name, file.stem, {}});
        }
        return clips;
    }

    void _add_clip(const QString& name)
    {
        if (!_holds_version(name)) {
            ++result.counts.without_version;
            return;
        }
        result.bin.append(unicode_lower(split_clip_name(name).base_name), BinClip{name, QString()});
        ++result.counts.clips;
    }

    void _check_cancel() const
    {
        if (control_ != nullptr && control_->cancel.load(std::memory_order_relaxed))
            throw FolderScanCancelled{};
    }

    void _report()
    {
        constexpr std::size_t EVERY = 256;
        if (control_ != nullptr && control_->progress && result.counts.files % EVERY == 0)
            control_->progress(result.counts.files, result.counts.folders);
    }

    FolderScanControl* control_;
};

/// "12,480": groups of three digits, as the scan's line gives its counts.
QString _grouped(std::size_t count)
{
    QString digits = QString::number(count);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

QString _counted(std::size_t count, const char* one, const char* many)
{
    return _grouped(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

} // namespace

QString folder_scan_summary(const FolderScanCounts& counts)
{
    QStringList parts;
    parts << _counted(counts.files, "file", "files") + QStringLiteral(": ") + _counted(counts.clips, "clip", "clips");
    if (counts.unreadable_folders != 0) {
        parts << _counted(counts.unreadable_folders, "folder could not be read", "folders could not be read")
                + QStringLiteral(" (%1)").arg(counts.unreadable_reason);
    }
    if (counts.dangling_links != 0)
        parts << _counted(counts.dangling_links, "link leads nowhere", "links lead nowhere");
    if (counts.folder_links != 0)
        parts << _counted(counts.folder_links, "link to a folder not followed", "links to folders not followed");
    const std::size_t passed_over = counts.not_media + counts.hidden + counts.without_version;
    if (passed_over != 0) {
        QStringList causes;
        if (counts.not_media != 0)
            causes << _grouped(counts.not_media) + QStringLiteral(" not media");
        if (counts.hidden != 0)
            causes << _grouped(counts.hidden) + QStringLiteral(" hidden");
        if (counts.without_version != 0)
            causes << _grouped(counts.without_version) + QStringLiteral(" without a version");
        parts << _grouped(passed_over) + QStringLiteral(" passed over: ") + causes.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

DeliveryBin read_delivery_folder(const QString& folder, FolderScanControl* control)
{
    Scan scan(control);
    QString root = folder;
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    scan.read_folder(root, QFileInfo(root).fileName(), true);
    if (control != nullptr && control->progress)
        control->progress(scan.result.counts.files, scan.result.counts.folders);
    return std::move(scan.result);
}

bool is_delivery_folder(const QString& path)
{
    const std::optional<struct stat> status = status_of(path);
    return status && S_ISDIR(status->st_mode);
}

} // namespace kestrin
