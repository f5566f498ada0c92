/*
 * Finds where the shipped icon and manual lie for a given program folder, and which version to
 * report. find_resource_directory tries a macOS bundle layout first, then the folder itself, then
 * ../share/kestrin, and marks the result packaged or installed. read_version uses the packaged
 * flag to choose between the bundle's Info.plist, parsed with libplist, and the version compiled
 * into the build.
 */
#include "app/resources.h"

#include "common/error.h"
#include "common/version.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <limits>
#include <memory>


namespace kestrin {

namespace {

const QString ICON_FILE = QStringLiteral("icon.icns");
const QString MANUAL_FILE = QStringLiteral("Kestrin - Documentation.pdf");
const QString UNKNOWN_VERSION = QStringLiteral("Unknown");

// Either file is enough, so a folder holding only the manual still counts.
bool holds_resources(const QDir& dir)
{
    return dir.exists(ICON_FILE) || dir.exists(MANUAL_FILE);
}

// Frees the parsed tree on every return or throw after parsing.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// libplist 2.2 returns nothing from its parsers and 2.3 an error code; both
// leave the node null on failure, which is what is checked here.
PlistPtr parse_plist(const QByteArray& data)
{
    plist_t root = nullptr;
    // read_bundle_version refuses data over the int32 maximum before calling here, so this cast
    // cannot truncate.
    const auto length = static_cast<uint32_t>(data.size());
    if (plist_is_binary(data.constData(), length))
        plist_from_bin(data.constData(), length, &root);
    else
        plist_from_xml(data.constData(), length, &root);
    return PlistPtr(root);
}

} // namespace

ResourceLocation find_resource_directory(const QString& program_dir)
{
    const QDir dir(program_dir);
    const QString clean = QDir::cleanPath(dir.absolutePath());

    // Kestrin.app/Contents/MacOS/Kestrin keeps its data in Contents/Resources.
    if (clean.endsWith(QStringLiteral("/Contents/MacOS"))) {
        // For example, /Apps/Kestrin.app/Contents/MacOS gives
        // /Apps/Kestrin.app/Contents/Resources; if that folder is absent, the search falls through
        // to the ordinary checks.
        const QString resources = QDir::cleanPath(clean + QStringLiteral("/../Resources"));
        if (QFileInfo(resources).isDir())
            return {resources, true};
    }
    if (holds_resources(dir))
        return {clean, false};
    const QString shared = QDir::cleanPath(clean + QStringLiteral("/../share/kestrin"));
    // The third initialiser sets installed.
    if (holds_resources(QDir(shared)))
        return {shared, false, true};
    // When no candidate holds the resources, program_dir is returned with both flags false.
    return {clean, false};
}

QString read_bundle_version(const ResourceLocation& location)
{
    if (!location.packaged)
        return UNKNOWN_VERSION;
    // Contents/Resources/../Info.plist, i.e. the bundle's Contents folder.
    const QString path =
        QDir::cleanPath(location.directory + QStringLiteral("/../Info.plist"));
    // A missing Info.plist gives "Unknown", while an unreadable one throws.
    if (!QFileInfo::exists(path))
        return UNKNOWN_VERSION;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KestrinError(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    file.close();
    if (data.size() > std::numeric_limits<int32_t>::max())
        throw KestrinError(QStringLiteral("%1 is too large to be a property list").arg(path));

    const PlistPtr root = parse_plist(data);
    if (!root)
        throw KestrinError(QStringLiteral("%1 is not a readable property list").arg(path));
    if (plist_get_node_type(root.get()) != PLIST_DICT)
        throw KestrinError(QStringLiteral("%1 does not hold a dictionary").arg(path));

    const plist_t value = plist_dict_get_item(root.get(), "CFBundleShortVersionString");
    if (!value || plist_get_node_type(value) != PLIST_STRING)
        return UNKNOWN_VERSION;
    // The returned length is passed to fromUtf8, so no terminating zero is searched for.
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(value, &length);
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

} // namespace kestrin

namespace kestrin {

QString build_version()
{
    return QString::fromLatin1(BUILD_VERSION);
}

QString read_version(const ResourceLocation& location)
{
    if (location.packaged)
        return read_bundle_version(location);
    // The build tree and an installed tree state the version they were built
    // as, as kestrin-conform --version does.
    const QString version = build_version();
    // "Unknown" appears only when the compiled BUILD_VERSION is empty.
    return version.isEmpty() ? UNKNOWN_VERSION : version;
}

} // namespace kestrin
