#pragma once

// What the scan of a delivery folder found, and how it is watched and
// stopped: plain values that the folder reader fills and the window and the
// command show.

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace kestrin {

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

} // namespace kestrin
