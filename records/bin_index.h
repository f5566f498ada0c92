#pragma once

#include "common/hash_slots.h"
#include "common/huge_pages.h"

#include <QString>
#include <QStringView>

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
/// The keys are found through HashSlots, which keeps no copy of them.
class BinIndex {
public:
    using Clips = std::vector<BinClip>;

    struct Entry {
        QString key;
        Clips clips; ///< never empty, file order
    };
    using Entries = std::vector<Entry, LargeTableAllocator<Entry>>;

    /// @brief Appends @p clip to @p key's list, adding the key at the end when new.
    void append(const QString& key, BinClip clip)
    {
        append(key, std::move(clip), [](QStringView new_key) { return new_key.toString(); });
    }

    /// @brief The same, with the key kept as @p store_key makes it from
    /// @p key when the key is new: a reader passes a key it builds in a
    /// buffer of its own, and keeps only the keys that are new.
    template <typename StoreKey>
    void append(QStringView key, BinClip clip, StoreKey&& store_key)
    {
        const std::uint64_t hash = slot_hash(key);
        std::uint32_t position = positions_.insert(hash, std::uint32_t(entries_.size()), _is(key));
        if (position == HashSlots::NONE) {
            position = std::uint32_t(entries_.size());
            entries_.push_back(Entry{store_key(key), {}});
        }
        entries_[position].clips.push_back(std::move(clip));
        ++clip_count_;
    }

    /// @brief The position in entries() of @p key, or npos.
    std::size_t position_of(QStringView key) const
    {
        const std::uint32_t position = positions_.find(slot_hash(key), _is(key));
        return position == HashSlots::NONE ? npos : position;
    }

    /// @brief The clips filed under @p key, or nullptr.
    const Clips* find(QStringView key) const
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
        positions_.reserve(keys);
    }

    static constexpr std::size_t npos = ~std::size_t(0);

private:
    /// Whether the entry at a position has the key.
    struct KeyIs {
        const Entries& entries;
        QStringView key;
        bool operator()(std::uint32_t position) const { return entries[position].key == key; }
    };
    KeyIs _is(QStringView key) const { return KeyIs{entries_, key}; }

    Entries entries_;
    HashSlots positions_;
    std::size_t clip_count_ = 0;
};

} // namespace kestrin
