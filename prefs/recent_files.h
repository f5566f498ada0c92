#pragma once

// What the user imported lately, and where: the list behind File › Open
// Recent and the folder each file dialog opens in. It is state, not a
// preference: it lives in a file of its own under the platform's state
// folder, so that the preferences file keeps its exact layout.

#include <QString>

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

/// @brief The platform's state base folder: ~/Library/Application Support
/// on macOS, $XDG_STATE_HOME (default ~/.local/state) elsewhere; empty when
/// the home folder is unknown.
QString platform_state_base();

class RecentFiles {
public:
    /// @brief How many entries the list keeps.
    static constexpr std::size_t MOST = 10;

    /// @brief The list kept in "recent.json" of @p folder (made when first
    /// written), read now. A file that cannot be read gives an empty list;
    /// with an empty @p folder nothing is ever kept.
    explicit RecentFiles(const QString& folder);

    /// @brief The entries, newest first.
    const std::vector<RecentFile>& entries() const noexcept { return entries_; }

    /// @brief Puts @p path first (once, whatever it was before), keeps the
    /// newest MOST, notes its folder as the last used for @p kind, and
    /// stores the list. A failure to store is not the import's: it is kept
    /// in memory all the same.
    void add(RecentKind kind, const QString& path);

    /// @brief Takes @p path out of the list and stores it.
    void remove(const QString& path);

    /// @brief Empties the list (the folders stay) and stores it.
    void clear();

    /// @brief The folder last used for @p kind; empty when none.
    QString last_folder(RecentKind kind) const;

    /// @brief The file the list is kept in.
    const QString& file() const noexcept { return file_; }

private:
    void _store() const;

    QString file_;
    std::vector<RecentFile> entries_;
    QString folders_[3];
};

} // namespace kestrin
