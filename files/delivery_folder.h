#pragma once

// A vendor's delivery folder read as a bin. New versions of visual-effects
// shots arrive as files: movies (SH010_comp_v014.mov) and image sequences
// (SH010_comp_v014/SH010_comp_v014.1001.exr ... .1100.exr). Each movie and
// each sequence whose name holds a version token is one bin clip, with an
// empty tape, so that a conform can take the folder itself as its bin.

#include "records/bin_index.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace kestrin {

/// @brief The extensions of the media a delivery holds (movies and images),
/// lower case, without the dot: what the scan counts as media, whatever the
/// case of the file's own extension.
inline const QStringList DELIVERY_MEDIA_EXTENSIONS = {
    QStringLiteral("mov"), QStringLiteral("mxf"), QStringLiteral("mp4"),  QStringLiteral("m4v"),
    QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("r3d"),  QStringLiteral("braw"),
    QStringLiteral("ari"), QStringLiteral("exr"), QStringLiteral("dpx"),  QStringLiteral("tif"),
    QStringLiteral("tiff"), QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
    QStringLiteral("jp2"), QStringLiteral("j2c"), QStringLiteral("cin"),  QStringLiteral("tga"),
    QStringLiteral("psd"),
};

/// @brief A folder that a scan could not read, and why.
struct UnreadableFolder {
    QString path;   ///< below the delivery folder, names joined by "/"
    QString reason; ///< the system's reason
    bool operator==(const UnreadableFolder&) const = default;
};

/// @brief What a scan found, counted by cause.
struct FolderScanCounts {
    std::size_t files = 0;          ///< files seen (links to files included), hidden ones too
    std::size_t folders = 0;        ///< folders read, the delivery folder included
    std::size_t clips = 0;          ///< bin clips made
    std::size_t not_media = 0;      ///< files whose extension is no media's
    std::size_t hidden = 0;         ///< hidden files and folders, resource forks ("._*"), .DS_Store
    std::size_t without_version = 0; ///< media whose name holds no version token
    /// Every folder that could not be read, each with its own reason, in
    /// the order of their paths.
    std::vector<UnreadableFolder> unreadable;
    std::size_t dangling_links = 0;  ///< links that lead nowhere
    std::size_t folder_links = 0;    ///< links to folders, not followed (no loops)

    bool operator==(const FolderScanCounts&) const = default;
};

/// @brief The line that sums a scan up, as the EDL's passed-over line does:
/// "12,480 files: 212 clips · 1 folder could not be read: VendorX/secret
/// (Permission denied) · 12 passed over: 10 not media, 2 without a version".
/// Of many unreadable folders it names the first three and counts the rest.
QString folder_scan_summary(const FolderScanCounts& counts);

/// @brief What a scan reports as it goes, and how it is told to stop.
struct FolderScanControl {
    /// Set by another thread to stop the scan (it then throws
    /// FolderScanCancelled).
    std::atomic<bool> cancel{false};
    /// Called now and then with the files and folders seen so far; may be
    /// empty. Runs on the scanning thread.
    std::function<void(std::size_t files, std::size_t folders)> progress;
};

/// @brief A scan that was told to stop.
struct FolderScanCancelled {};

/// @brief A delivery folder read as a bin.
struct DeliveryBin {
    BinIndex bin;
    FolderScanCounts counts;
};

/// @brief Reads the folder tree at @p folder as a bin.
///
/// - A media file is one whose extension (DELIVERY_MEDIA_EXTENSIONS) is a
///   movie's or an image's; every other file is passed over.
/// - Hidden files and folders (a name beginning with "."), and so resource
///   forks ("._*") and .DS_Store, are passed over.
/// - Names are compared and reported in composed form (NFC), as an EDL
///   holds them, whatever form the file system gives.
/// - Within one folder, media files whose names end, before the extension,
///   in a separator ("." "_" or "-") and a run of digits, and share the rest
///   of the name and the extension, are one image sequence when there are
///   several of them (gaps in the numbering do not matter); its name is the
///   shared part without the separator. A movie whose name ends so is one
///   part of a movie split in numbered files, named like a sequence when
///   the shared part holds a version, even when it is the only part. Every
///   other media file is a clip of its own, named by its name without its
///   extension.
/// - A stereo eye at the end of a name ("_left", "_right", "_L", "_R",
///   behind "." "_" or "-", any case) is dropped when the name before it
///   holds a version: both eyes are that one version.
/// - The clips of one folder that have the same name are one clip.
/// - A folder whose name holds a version token is one clip when none of the
///   media anywhere under it names another version (thumbnails, a preview
///   movie and frames in subfolders all belong to it): named after its
///   media when their name holds a version, else after the folder. A folder
///   whose media name other versions holds those clips instead.
/// - Of these, each whose name holds a version token is a clip of the bin,
///   with an empty tape; the others are counted as without a version.
/// - Clips come in the order of their paths below @p folder, names compared
///   naturally (SH2 before SH10), so the index is the same at every scan,
///   whatever order the file system lists a folder in.
/// - Every folder is opened relative to the folder that lists it and never
///   through a link, so a folder swapped for a link while the scan runs
///   cannot lead it out of the tree. Only a few folders are held open at a
///   time, so the depth of a tree is not bounded by the number of open
///   files a process may have.
/// - Links to files are followed; links to folders are not (no loops), and
///   links that lead nowhere are counted. Files are never opened (a named
///   pipe would block). A folder that cannot be read is counted with the
///   system's reason, and the scan goes on.
/// @throws KestrinError naming @p folder when it cannot be read at all;
///         FolderScanCancelled when @p control says so; std::bad_alloc when
///         memory runs out.
DeliveryBin read_delivery_folder(const QString& folder, FolderScanControl* control = nullptr);

/// @brief Whether @p path is a folder (links followed), which a conform
/// reads as a delivery.
bool is_delivery_folder(const QString& path);

} // namespace kestrin
