#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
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
///
/// Memory that runs out while the index grows is a std::bad_alloc that
/// leaves the index as it was, for the reader to report: every allocation of
/// an append comes before the append changes anything. (A QHash cannot
/// promise that: it allocates inside functions that may not throw, so
/// running out there aborted the program.) The keys are found through an
/// open-addressing table of positions into entries(), held in a
/// std::vector.
class BinIndex {
public:
    using Clips = std::vector<BinClip>;

    struct Entry {
        QString key;
        Clips clips; ///< never empty, file order
    };
    using Entries = std::vector<Entry>;

    /// @brief Appends @p clip to @p key's list, adding the key at the end when new.
    /// @throws std::bad_alloc, the index unchanged.
    void append(const QString& key, BinClip clip)
    {
        const std::uint32_t hash = _hash(key);
        if (!slots_.empty()) {
            const Slot& slot = slots_[_slot_of(key, hash)];
            if (slot.position != EMPTY) {
                entries_[slot.position].clips.push_back(std::move(clip));
                ++clip_count_;
                return;
            }
        }
        // A new key: the table's room and the entry first, then the slot,
        // which takes no memory. A table that grew and an entry that could
        // not be added leave the same keys.
        _make_room(entries_.size() + 1);
        Entry entry{key, {}};
        entry.clips.push_back(std::move(clip));
        entries_.push_back(std::move(entry));
        slots_[_slot_of(key, hash)] = Slot{hash, std::uint32_t(entries_.size() - 1)};
        ++clip_count_;
    }

    /// @brief The position in entries() of @p key, or npos.
    std::size_t position_of(const QString& key) const noexcept
    {
        if (slots_.empty())
            return npos;
        const Slot& slot = slots_[_slot_of(key, _hash(key))];
        return slot.position == EMPTY ? npos : slot.position;
    }

    /// @brief The clips filed under @p key, or nullptr.
    const Clips* find(const QString& key) const noexcept
    {
        const std::size_t position = position_of(key);
        return position == npos ? nullptr : &entries_[position].clips;
    }

    const Entries& entries() const noexcept { return entries_; }
    bool empty() const noexcept { return entries_.empty(); }
    std::size_t key_count() const noexcept { return entries_.size(); }
    std::size_t clip_count() const noexcept { return clip_count_; }

    /// @brief Room for @p keys keys, taken at once.
    /// @throws std::bad_alloc, the index unchanged.
    void reserve(std::size_t keys)
    {
        _make_room(keys);
        entries_.reserve(keys);
    }

    static constexpr std::size_t npos = ~std::size_t(0);

private:
    /// A key's place: the position of its entry and its hash, which the
    /// search compares before the key and a larger table is filled from.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = EMPTY;
    };
    static constexpr std::uint32_t EMPTY = ~std::uint32_t(0);
    static constexpr std::size_t MIN_SLOTS = 16;

    /// Qt's seeded string hash (the seed differs from run to run, so no bin
    /// can be made whose keys all collide), folded to 32 bits.
    static std::uint32_t _hash(QStringView key) noexcept
    {
        const std::size_t hash = qHash(key, QHashSeed::globalSeed());
        return std::uint32_t(hash ^ (std::uint64_t(hash) >> 32));
    }

    /// The slot that holds @p key, or the empty one where it would go.
    /// Linear probing; the table is at most half full, so one is found.
    std::size_t _slot_of(QStringView key, std::uint32_t hash) const noexcept
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.position == EMPTY || (slot.hash == hash && entries_[slot.position].key == key))
                return i;
        }
    }

    /// A table that holds @p keys keys at most half full: a new, larger one
    /// filled from the old, which it replaces only once it is complete.
    void _make_room(std::size_t keys)
    {
        // Positions are 32 bits: four billion keys would not fit in memory.
        if (keys >= EMPTY)
            throw std::bad_alloc();
        if (2 * keys <= slots_.size())
            return;
        std::size_t size = slots_.empty() ? MIN_SLOTS : 2 * slots_.size();
        while (2 * keys > size)
            size *= 2;
        std::vector<Slot> larger(size);
        const std::size_t mask = size - 1;
        for (const Slot& slot : slots_) {
            if (slot.position == EMPTY)
                continue;
            std::size_t i = slot.hash & mask;
            while (larger[i].position != EMPTY)
                i = (i + 1) & mask;
            larger[i] = slot;
        }
        slots_.swap(larger);
    }

    Entries entries_;
    std::vector<Slot> slots_; // empty, or a power of two in size
    std::size_t clip_count_ = 0;
};

} // namespace kestrin
