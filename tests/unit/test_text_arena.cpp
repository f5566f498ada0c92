#include "common/text_arena.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kestrin;
using namespace Qt::StringLiterals;

// Texts made in an arena are ordinary QStrings: each keeps its own text,
// NUL-terminated, after the arena and the other texts of its block are gone,
// and a change to one never reaches another that shares its block.
TEST(TextArena, TextsOutliveTheArenaAndStayApart)
{
    std::vector<QString> texts;
    {
        TextArena arena;
        for (int i = 0; i < 20000; ++i) // several blocks
            texts.push_back(arena.make(QStringLiteral("clip_%1_v%2").arg(i).arg(i % 7)));
        texts.push_back(arena.make(QString(TextArena::BLOCK_UNITS, u'x'))); // too long for a block
        texts.push_back(arena.make(u""_s));
        texts.push_back(arena.make(u"caf\u00E9_\U0001F3AC"_s));
    }
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(texts[std::size_t(i)], QStringLiteral("clip_%1_v%2").arg(i).arg(i % 7));
    EXPECT_EQ(texts[20000], QString(TextArena::BLOCK_UNITS, u'x'));
    EXPECT_TRUE(texts[20001].isEmpty());
    EXPECT_EQ(texts.back(), u"caf\u00E9_\U0001F3AC"_s);
    EXPECT_EQ(texts[5].utf16()[texts[5].size()], u'\0');

    // Changing or growing one text leaves its neighbours in the block alone.
    QString& first = texts[0];
    first[0] = u'C';
    first += u"_more"_s;
    first.squeeze();
    EXPECT_EQ(first, u"Clip_0_v0_more"_s);
    EXPECT_EQ(texts[1], u"clip_1_v1"_s);

    // A text left alone in its block owns it and may grow in place.
    QString lone;
    {
        TextArena arena;
        const QString before = arena.make(u"before"_s);
        lone = arena.make(u"lone"_s);
        const QString after = arena.make(u"after"_s);
    }
    for (int i = 0; i < 100; ++i)
        lone += u'.';
    EXPECT_EQ(lone, u"lone"_s + QString(100, u'.'));
}
