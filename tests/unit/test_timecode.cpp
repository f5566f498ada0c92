#include "records/edl_document.h"
#include "records/timecode.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace kestrin;
using namespace Qt::StringLiterals;

// A timecode is a text as read: short ASCII lies in place, anything else
// (digits of other scripts, beyond the BMP too, or a longer text) in a
// QString of its own; either way it gives back and compares as its text.
TEST(Timecode, KeepsEveryTextExactly)
{
    const QString texts[] = {
        u"01:00:05:00"_s,
        u""_s,
        u"00:00:10;00"_s,
        u"1234567890123456789012"_s,                   // the longest in place
        u"12345678901234567890123"_s,                  // one more
        u"\u0660\u0661:00:10:00"_s,                    // Arabic-Indic digits
        u"\U0001D7CE\U0001D7CF:00:10:00"_s,            // mathematical digits, two code units each
        QString::fromUtf16(u"0\0:00:10:00", 11),       // a NUL is text too
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const Timecode timecode(text);
        EXPECT_EQ(timecode.toString(), text);
        EXPECT_EQ(timecode.size(), text.size());
        EXPECT_EQ(timecode.isEmpty(), text.isEmpty());
        EXPECT_TRUE(timecode == text);
        EXPECT_FALSE(timecode == text + u'0');
        EXPECT_FALSE(timecode == Timecode(text + u'0'));
        const bool in_place = text.size() <= Timecode::INLINE_SIZE
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        EXPECT_EQ(!timecode.ascii().isNull(), in_place);
        if (in_place) {
            EXPECT_EQ(timecode.ascii(), text);
        }

        Timecode copy = timecode;
        EXPECT_EQ(copy, timecode);
        Timecode moved = std::move(copy);
        EXPECT_EQ(moved, timecode);
        copy = moved; // assigned after being moved from
        EXPECT_EQ(copy, timecode);
        moved = Timecode(u"00:00:00:01");
        EXPECT_TRUE(moved == u"00:00:00:01");
        EXPECT_EQ(copy, timecode);
    }
    EXPECT_EQ(Timecode(), Timecode(u""));
}

// Events compare field by field, the timecodes as texts.
TEST(Timecode, EventsWithTheSameTextsAreEqual)
{
    const Timecode zero(u"00:00:10:00");
    EdlClip a{"001", "R1", "V", "C", zero, zero, zero, Timecode(u"01:00:05:00"), "R1"};
    EdlClip b = a;
    EXPECT_EQ(a, b);
    b.rec_out = Timecode(u"01:00:05:01");
    EXPECT_NE(a, b);
    b.rec_out = Timecode(u"\u0660\u0661:00:05:00");
    EXPECT_NE(a, b);
    b.rec_out = Timecode(QStringLiteral("01:00:05:00"));
    EXPECT_EQ(a, b);
}
