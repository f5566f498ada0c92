// The bin index: keys in the order of their first appearance, each key's
// clips in the order they came, every key found where it stands however far
// the index grows; and an append that runs out of memory throws
// std::bad_alloc and leaves the index as it was, for the reader to report.

#include "records/bin_index.h"

#include "tests/support/bin_entries.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstddef>
#include <new>
#include <string>

using namespace kestrin;
using namespace Qt::StringLiterals;
using kestrin::test::Entries;
using kestrin::test::entries_of;

TEST(BinIndex, KeysKeepTheirFirstAppearanceAndClipsTheirOrder)
{
    BinIndex index;
    index.append(u"sh010"_s, {u"SH010_v1"_s, u"T1"_s});
    index.append(u"b002"_s, {u"B002"_s, u"B002"_s});
    index.append(u"sh010"_s, {u"sh010_V3"_s, {}});
    index.append({}, {u"_v4"_s, {}});
    index.append(u"sh010"_s, {u"SH010_v1"_s, u"T1"_s});

    EXPECT_EQ(entries_of(index), (Entries{
                                     {u"sh010"_s, {{u"SH010_v1"_s, u"T1"_s}, {u"sh010_V3"_s, {}}, {u"SH010_v1"_s, u"T1"_s}}},
                                     {u"b002"_s, {{u"B002"_s, u"B002"_s}}},
                                     {QString(), {{u"_v4"_s, {}}}},
                                 }));
    EXPECT_EQ(index.key_count(), 3u);
    EXPECT_EQ(index.clip_count(), 5u);
    EXPECT_EQ(index.position_of(u"b002"_s), 1u);
    EXPECT_EQ(index.position_of(QString()), 2u);
    EXPECT_EQ(index.find(u"sh010"_s), &index.entries()[0].clips);
    // Keys are matched exactly: the reader lower-cases them.
    EXPECT_EQ(index.position_of(u"SH010"_s), BinIndex::npos);
    EXPECT_EQ(index.find(u"sh01"_s), nullptr);
    EXPECT_EQ(BinIndex().position_of(u"sh010"_s), BinIndex::npos);
}

TEST(BinIndex, EveryKeyIsFoundWhereItStandsAfterTheIndexGrows)
{
    constexpr int KEYS = 20000;
    for (const bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "room reserved first" : "grown as the keys come");
        BinIndex index;
        if (reserved)
            index.reserve(KEYS);
        for (int version = 1; version <= 2; ++version)
            for (int i = 0; i < KEYS; ++i)
                index.append(u"shot%1"_s.arg(i), BinClip{u"shot%1_v%2"_s.arg(i).arg(version), {}});
        ASSERT_EQ(index.key_count(), std::size_t(KEYS));
        for (int i = 0; i < KEYS; ++i) {
            const QString key = u"shot%1"_s.arg(i);
            ASSERT_EQ(index.position_of(key), std::size_t(i)) << key.toStdString();
            ASSERT_EQ(index.entries()[std::size_t(i)].key, key);
            ASSERT_EQ(index.entries()[std::size_t(i)].clips.size(), 2u) << key.toStdString();
        }
        EXPECT_EQ(index.position_of(u"shot%1"_s.arg(KEYS)), BinIndex::npos);
    }
}

namespace {

QString key_of(std::size_t i, bool new_keys) { return new_keys ? u"shot%1"_s.arg(i) : u"shot"_s; }
BinClip clip_of(std::size_t i) { return BinClip{u"shot%1_v002"_s.arg(i), u"T%1"_s.arg(i)}; }

/// What @p count appends of key_of and clip_of give.
Entries expected_after(std::size_t count, bool new_keys)
{
    Entries entries;
    for (std::size_t i = 0; i < count; ++i) {
        if (new_keys || entries.empty())
            entries.emplace_back(key_of(i, new_keys), std::vector<BinClip>{});
        entries.back().second.push_back(clip_of(i));
    }
    return entries;
}

} // namespace

// Blocks of a given size and larger fail: whichever of the index's blocks
// reaches that size first (its key table, its entries, one key's clips) fails
// to grow, and the append that asked for it changes nothing.
TEST(BinIndex, AnAppendThatRunsOutOfMemoryLeavesTheIndexAsItWas)
{
    for (const bool new_keys : {true, false}) {
        for (const std::size_t failing : {std::size_t(256), std::size_t(1024), std::size_t(4096),
                                          std::size_t(16384), std::size_t(65536)}) {
            SCOPED_TRACE((new_keys ? "a new key each, " : "one key, ") + std::to_string(failing) + " bytes");
            BinIndex index;
            std::size_t done = 0;
            bool ran_out = false;
            {
                const kestrin::test::LargeAllocationsFail no_large_blocks(failing);
                try {
                    for (; done < 100000; ++done)
                        index.append(key_of(done, new_keys), clip_of(done));
                } catch (const std::bad_alloc&) {
                    ran_out = true;
                }
            }
            ASSERT_TRUE(ran_out);
            EXPECT_EQ(entries_of(index), expected_after(done, new_keys));
            EXPECT_EQ(index.clip_count(), done);

            // With the memory there, the same append goes through, and every key is found.
            index.append(key_of(done, new_keys), clip_of(done));
            EXPECT_EQ(entries_of(index), expected_after(done + 1, new_keys));
            for (std::size_t i = 0; i < index.key_count(); ++i)
                ASSERT_EQ(index.position_of(index.entries()[i].key), i);
        }
    }
}
