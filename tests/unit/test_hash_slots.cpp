#include "versioning/hash_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kestrin;

namespace {

/// A table over keys that live in a list of its own, as its callers keep them.
struct Keys {
    std::vector<QString> texts;
    HashSlots table;

    auto is(const QString& text) const
    {
        return [this, text](std::uint32_t number) { return texts[number] == text; };
    }

    /// Adds @p text under the hash @p hash; the number of the earlier equal
    /// key, or NONE when it is new.
    std::uint32_t add(const QString& text, std::uint64_t hash)
    {
        const std::uint32_t earlier = table.insert(hash, std::uint32_t(texts.size()), is(text));
        if (earlier == HashSlots::NONE)
            texts.push_back(text);
        return earlier;
    }

    std::uint32_t find(const QString& text, std::uint64_t hash) const { return table.find(hash, is(text)); }
};

} // namespace

// Hashes that share their upper half (the slot's tag and its first probe)
// leave only the keys to tell the entries apart; each key is still found
// under its own number after the table has grown many times.
TEST(HashSlots, KeysWithEqualTagsAreToldApartByTheKeys)
{
    for (const std::uint64_t spread : {std::uint64_t(0), std::uint64_t(1) << 32, std::uint64_t(0x9E3779B97F4A7C15)}) {
        SCOPED_TRACE(spread);
        Keys keys;
        const auto hash = [spread](int i) { return std::uint64_t(i % 3) * spread; };
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(keys.add(QString::number(i), hash(i)), HashSlots::NONE) << i;
        for (int i = 0; i < 1000; ++i) {
            EXPECT_EQ(keys.find(QString::number(i), hash(i)), std::uint32_t(i)) << i;
            EXPECT_EQ(keys.add(QString::number(i), hash(i)), std::uint32_t(i)) << "added twice: " << i;
        }
        EXPECT_EQ(keys.find(QStringLiteral("1000"), hash(1000)), HashSlots::NONE);
        EXPECT_EQ(keys.texts.size(), 1000u);
    }
}

TEST(HashSlots, EmptyTableFindsNothing)
{
    const Keys keys;
    EXPECT_EQ(keys.find(QStringLiteral("a"), slot_hash(u"a")), HashSlots::NONE);
}
