#pragma once

// A vendor's delivery folder read as a bin. New versions of visual-effects
// shots arrive as files: movies (SH010_comp_v014.mov) and image sequences
// (SH010_comp_v014/SH010_comp_v014.1001.exr ... .1100.exr). Each movie and
// each sequence whose name holds a version token is one bin clip, with an
// empty tape, so that a conform can take the folder itself as its bin.

#include "records/bin_index.h"
#include "records/folder_scan.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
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

} // namespace kestrin
