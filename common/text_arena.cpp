#include "common/text_arena.h"

#include <algorithm>
#include <new>

namespace kestrin {

namespace {

using Block = QTypedArrayData<char16_t>;

void _release(Block* block) noexcept
{
    if (block != nullptr && !block->deref())
        Block::deallocate(block);
}

} // namespace

TextArena::~TextArena() { _release(block_); }

void TextArena::_next_block()
{
    const qsizetype units = next_block_units_;
    const auto [block, data] = Block::allocate(units);
    if (block == nullptr)
        throw std::bad_alloc();
    _release(block_);
    block_ = block;
    next_ = data;
    left_ = units;
    next_block_units_ = std::min(units * 2, LARGEST_BLOCK_UNITS);
}

QString TextArena::make(QStringView text)
{
    const qsizetype size = text.size();
    if (size == 0 || size > BLOCK_UNITS / 8)
        return text.toString();
    if (size + 1 > left_)
        _next_block();
    char16_t* const begin = next_;
    std::copy_n(text.utf16(), size, begin);
    begin[size] = u'\0';
    next_ += size + 1;
    left_ -= size + 1;
    // The QString takes a reference of its own; the arena keeps its own
    // until it moves on to the next block, so the block is shared and any
    // change to the QString copies it out first.
    block_->ref();
    return QString(QString::DataPointer(block_, begin, size));
}

} // namespace kestrin
