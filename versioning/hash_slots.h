#pragma once

// The exact-name lookup of matching (matching.cpp, and nothing else): an
// open-addressed array of numbers, each the position of a clip in the
// lookup's own list, found by the 64-bit hash of the clip's normalised,
// lower-cased name. A slot is eight bytes, the upper half of the hash beside
// the number, so a probe passes over other names without reading them, and
// the table grows without reading a name again: the slot says where it goes.
// The names themselves are not kept; a QHash keyed by them holds a
// lower-cased copy of every bin clip's name.
//
// Measured against QHash<QString, const BinClip*> keyed by those names,
// kestrin-conform as a whole process (medians of 11, run in turn): at
// 100,000 events against a 100,000-row bin 0.26 s against 0.33 s and 60 MB
// against 71 MB peak; at 10,000, 0.052 s against 0.055 s.

#include <QHash>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrin {

/// @brief The hash of @p text for HashSlots, which takes its upper half: the
/// text's hash spread over all 64 bits, whatever width the system's has.
inline std::uint64_t slot_hash(QStringView text) noexcept
{
    return std::uint64_t(qHash(text)) * 0x9E3779B97F4A7C15ULL;
}

class HashSlots {
public:
    static constexpr std::uint32_t NONE = ~std::uint32_t(0);

    /// @brief Room for @p count numbers without growing.
    void reserve(std::size_t count)
    {
        std::size_t size = MIN_SIZE;
        while (size < count * 2)
            size *= 2;
        if (size > slots_.size())
            _rehash(size);
    }

    /// @brief The number whose key @p is_key says is the one of @p hash, or NONE.
    template <typename IsKey>
    std::uint32_t find(std::uint64_t hash, IsKey&& is_key) const
    {
        if (slots_.empty())
            return NONE;
        const std::uint64_t at = slots_[_slot_of(hash, is_key)];
        return at == EMPTY ? NONE : std::uint32_t(at);
    }

    /// @brief The number of the key of @p hash when there is one; otherwise
    /// adds @p number (below NONE) for it and returns NONE.
    template <typename IsKey>
    std::uint32_t insert(std::uint64_t hash, std::uint32_t number, IsKey&& is_key)
    {
        if ((count_ + 1) * 2 > slots_.size())
            _rehash(slots_.empty() ? MIN_SIZE : slots_.size() * 2);
        std::uint64_t& at = slots_[_slot_of(hash, is_key)];
        if (at != EMPTY)
            return std::uint32_t(at);
        at = (hash & TAG_MASK) | number;
        ++count_;
        return NONE;
    }

private:
    static constexpr std::uint64_t EMPTY = ~std::uint64_t(0);
    static constexpr std::uint64_t TAG_MASK = ~std::uint64_t(0) << 32;
    static constexpr std::size_t MIN_SIZE = 16;

    /// Where a probe for @p hash starts: from the tag alone, so that growing
    /// can place a slot without its key.
    std::size_t _start(std::uint64_t tagged) const noexcept
    {
        return std::size_t(tagged >> 32) & (slots_.size() - 1);
    }

    /// The slot holding the number of the key of @p hash, or the empty slot
    /// where it would go.
    template <typename IsKey>
    std::size_t _slot_of(std::uint64_t hash, IsKey& is_key) const
    {
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t tag = hash & TAG_MASK;
        for (std::size_t slot = _start(hash);; slot = (slot + 1) & mask) {
            const std::uint64_t at = slots_[slot];
            if (at == EMPTY || ((at & TAG_MASK) == tag && is_key(std::uint32_t(at))))
                return slot;
        }
    }

    void _rehash(std::size_t size)
    {
        Slots old(size, EMPTY);
        old.swap(slots_);
        const std::size_t mask = size - 1;
        for (const std::uint64_t at : old) {
            if (at == EMPTY)
                continue;
            std::size_t slot = _start(at);
            while (slots_[slot] != EMPTY)
                slot = (slot + 1) & mask;
            slots_[slot] = at;
        }
    }

    using Slots = std::vector<std::uint64_t>;
    Slots slots_;
    std::size_t count_ = 0;
};

} // namespace kestrin
