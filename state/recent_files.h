#pragma once

// What the user imported lately, and where: the list behind File › Open
// Recent and the folder each file dialog opens in. It is state, not a
// preference: it lives in a file of its own under the platform's state
// folder, so that the preferences file keeps its exact layout.

#include <QString>

#include <sys/stat.h>

#include <optional>
#include <vector>

namespace kestrin {

/// @brief What an entry of the list was imported as.
enum class RecentKind { edl, bin, delivery_folder };

struct RecentFile {
    RecentKind kind = RecentKind::edl;
    QString path;

    bool operator==(const RecentFile&) const = default;
};

/// @brief The EDL and the bin last conformed together, which Open Recent
/// offers as one entry so that yesterday's pair comes back in one step.
struct RecentPair {
    QString edl;
    RecentKind bin_kind = RecentKind::bin; ///< bin or delivery_folder
    QString bin;

    bool operator==(const RecentPair&) const = default;
};

/// @brief The platform's state base folder: ~/Library/Application Support
/// on macOS, $XDG_STATE_HOME (default ~/.local/state) elsewhere; empty when
/// the home folder is unknown.
QString platform_state_base();

class RecentFiles {
public:
    /// @brief How many entries the list keeps.
    static constexpr std::size_t MOST = 10;

    /// @brief The largest list read. Ten entries and three folders take a
    /// few kilobytes even with long paths; a file far beyond that is no
    /// list of ours, and reading it whole would hold up the window's start.
    static constexpr qsizetype MOST_BYTES = qsizetype(1) << 20;

    /// @brief How many set-aside names ("recent.json.damaged", then
    /// "recent.json.damaged-2" and on) are tried before giving up.
    static constexpr int MOST_SET_ASIDE = 100;

    /// @brief The list kept in "recent.json" of @p folder (made when first
    /// written), read now; with an empty @p folder nothing is ever kept.
    ///
    /// The file is read as the preferences are: a regular file only (a link
    /// to one included), without blocking, at most MOST_BYTES. A list that
    /// is damaged (not JSON, not the list's shape, too large) is set aside
    /// under the first free name of "recent.json.damaged",
    /// "recent.json.damaged-2", ... (never over an earlier one) and a new
    /// list begins. Anything else at the path (a named pipe, a device, a
    /// folder, a file that cannot be read) is no list to rename or replace:
    /// it is left alone and the list lives in memory for this run only, as
    /// it does when setting aside fails. notice() then says what was found.
    explicit RecentFiles(const QString& folder);

    /// @brief What was wrong with the stored list, as one sentence naming
    /// its file; empty when it was read or was not there.
    const QString& notice() const noexcept { return notice_; }

    /// @brief The entries, newest first.
    const std::vector<RecentFile>& entries() const noexcept { return entries_; }

    /// @brief Puts @p path first (once, whatever it was before), keeps the
    /// newest MOST, notes its folder as the last used for @p kind, and
    /// stores the list. A failure to store is not the import's: it is kept
    /// in memory all the same. The list is written onto its own name: a
    /// symbolic link there is replaced, and the file it led to left as it
    /// was. A name that is not valid UTF-8 is stored so that it comes back
    /// byte for byte.
    void add(RecentKind kind, const QString& path);

    /// @brief Takes @p path out of the list (and the pair that holds it) and stores it.
    void remove(const QString& path);

    /// @brief Empties the list and the pair (the folders stay) and stores it.
    void clear();

    /// @brief The pair last conformed; nothing before the first (and in a
    /// list an older Kestrin wrote).
    const std::optional<RecentPair>& pair() const noexcept { return pair_; }

    /// @brief Makes @p pair the pair last conformed, and stores the list
    /// when it changed.
    void set_pair(const RecentPair& pair);

    /// @brief The folder last used for @p kind; empty when none.
    QString last_folder(RecentKind kind) const;

    /// @brief The file the list is kept in.
    const QString& file() const noexcept { return file_; }

private:
    void _read();
    void _set_aside(const QString& reason, const struct stat& opened);
    void _keep_in_memory(const QString& notice);
    void _store() const;

    QString file_;
    std::vector<RecentFile> entries_;
    QString folders_[3];
    std::optional<RecentPair> pair_;
    QString notice_;
    bool stored_ = true; ///< false: the file is left alone and the list lives only in memory
};

} // namespace kestrin
