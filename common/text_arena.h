#pragma once

// Many short texts (the fields of a hundred thousand events, the names of a
// bin) as QStrings that share a few large blocks of memory, instead of one
// heap allocation, one header and one allocator record each. Each QString
// made here is an ordinary QString: it holds a reference to its block, so it
// stays valid after the arena is gone, copies and compares as any other, and
// is copied away from the block when it is changed (the block is shared).
// A block is freed with the last QString that points into it.

#include <QString>
#include <QStringView>

namespace kestrin {

/// @brief Makes QStrings whose text lies in shared blocks, one after another,
/// each followed by a NUL as every QString's text is.
class TextArena {
public:
    /// @brief Code units of the first block. Texts longer than an eighth of
    /// it get an allocation of their own, so that a block never wastes much
    /// at its end.
    static constexpr qsizetype BLOCK_UNITS = 32 * 1024;
    /// @brief Each block after the first is twice the one before, up to
    /// this: a short list takes little memory, and a long one few blocks.
    static constexpr qsizetype LARGEST_BLOCK_UNITS = 2 * 1024 * 1024;

    TextArena() = default;
    ~TextArena();
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    /// @brief A QString holding a copy of @p text. Empty texts take no room.
    /// @throws std::bad_alloc when a block cannot be had.
    QString make(QStringView text);

private:
    void _next_block();

    QTypedArrayData<char16_t>* block_ = nullptr; // the arena's own reference to its current block
    char16_t* next_ = nullptr;
    qsizetype left_ = 0;
    qsizetype next_block_units_ = BLOCK_UNITS;
};

} // namespace kestrin
