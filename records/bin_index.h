#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <vector>

namespace kestrin {

/// @brief One data row of a bin table.
struct BinClip {
    QString name; ///< exact clip name, trimmed, case as written; may be empty
    QString tape; ///< empty when the table or the row has no tape cell

    bool operator==(const BinClip&) const = default;
};

/// @brief The bin index: lower-cased base name to its clips in file order.
/// Keys keep the order of their first appearance, and every walk goes in it.
class BinIndex {
public:
    using Clips = std::vector<BinClip>;

    struct Entry {
        QString key;
        Clips clips; ///< never empty, file order
    };
    using Entries = std::vector<Entry>;

    /// @brief Appends @p clip to @p key's list, adding the key at the end when new.
    void append(const QString& key, BinClip clip)
    {
        auto it = positions_.constFind(key);
        if (it == positions_.cend()) {
            it = positions_.insert(key, entries_.size());
            entries_.push_back(Entry{key, {}});
        }
        entries_[*it].clips.push_back(std::move(clip));
        ++clip_count_;
    }

    /// @brief The position in entries() of @p key, or npos.
    std::size_t position_of(const QString& key) const
    {
        const auto it = positions_.constFind(key);
        return it == positions_.cend() ? npos : *it;
    }

    /// @brief The clips filed under @p key, or nullptr.
    const Clips* find(const QString& key) const
    {
        const std::size_t position = position_of(key);
        return position == npos ? nullptr : &entries_[position].clips;
    }

    const Entries& entries() const noexcept { return entries_; }
    bool empty() const noexcept { return entries_.empty(); }
    std::size_t key_count() const noexcept { return entries_.size(); }
    std::size_t clip_count() const noexcept { return clip_count_; }

    void reserve(std::size_t keys)
    {
        entries_.reserve(keys);
        positions_.reserve(qsizetype(keys));
    }

    static constexpr std::size_t npos = ~std::size_t(0);

private:
    Entries entries_;
    QHash<QString, std::size_t> positions_;
    std::size_t clip_count_ = 0;
};

} // namespace kestrin
