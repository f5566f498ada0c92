#pragma once

// Where the files that ship with the application (the icon and the manual)
// are found, and the version the packaged application states.

#include <QString>

namespace kestrin {

/// @brief The folder holding "icon.icns" and "Kestrin - Documentation.pdf".
struct ResourceLocation {
    QString directory;
    /// True when the program runs from its packaged macOS bundle, whose
    /// "Info.plist" lies in the parent of @c directory.
    bool packaged = false;
    /// True when the program runs from an installed tree (the Debian package
    /// or `cmake --install`): its resources lie in ../share/kestrin.
    bool installed = false;
};

/// @brief The resource directory for a program whose main file lies in
/// @p program_dir: the bundle's Contents/Resources when the program runs from
/// Kestrin.app/Contents/MacOS; otherwise @p program_dir itself when it holds
/// the resources (the build tree); otherwise ../share/kestrin beside it when
/// that holds them (an installed tree); otherwise @p program_dir.
ResourceLocation find_resource_directory(const QString& program_dir);

/// @brief The bundle's CFBundleShortVersionString, read from "Info.plist" in
/// the parent of the resource directory (XML or binary property list).
/// @return "Unknown" when not packaged, when there is no "Info.plist", or when
/// the key is missing or does not hold a string.
/// @throws KestrinError when the property list exists but cannot be read.
QString read_bundle_version(const ResourceLocation& location);

/// @brief The version the About box states: the bundle's when packaged, else
/// the build's own (the one the manual and kestrin-conform --version print);
/// "Unknown" only when there is none.
/// @throws KestrinError as read_bundle_version.
QString read_version(const ResourceLocation& location);

/// @brief The version this build was made as, e.g. "1.0.0".
QString build_version();

} // namespace kestrin
