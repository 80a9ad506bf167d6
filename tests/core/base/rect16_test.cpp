/*
 * Checks 16-bit rectangle arithmetic against worked cases. Clipping treats a side as a start and a
 * length, so a span that merely touches the limit ends up with size 0, whereas intersects counts
 * touching edges as a hit. The operations that reshape a rectangle write to it in place, which is
 * why the table loops work on copies.
 */
#include <gtest/gtest.h>

#include "core/base/Rect16.h"

// Found by argument-dependent lookup, so it lives beside Rect16 in the global namespace.
void PrintTo(const Rect16& r, std::ostream* os) { *os << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")"; }

namespace {

TEST(SpanTest, IntersectSpan16Cases)
{
    struct Case {
        int16_t c, d, s, n;
        int16_t outS, outN;
    };
    const Case cases[] = {
        {0, 10, -5, 8, 0, 3},                         // cut on the left
        {0, 10, 12, 4, 12, 0},                        // beyond the end: size 0, start kept
        {0, 10, 5, 20, 5, 5},                         // cut on the right
        {0, 10, -5, 30, 0, 10},                       // both sides
        {0, 10, 2, 3, 2, 3},                          // inside
        {0, 10, 10, 5, 10, 0},                        // touching is no overlap
        {0, 10, -8, 8, -8, 0},  {5, -3, 0, 4, 0, 0},  // negative clip length never overlaps
    };
    // The first row covers -5 to 3; cutting it at 0 leaves start 0 and length 3.
    for (const Case& c : cases) {
        int16_t s = c.s;
        int16_t n = c.n;
        intersectSpan16(c.c, c.d, &s, &n);
        EXPECT_EQ(s, c.outS) << c.c << " " << c.d << " " << c.s << " " << c.n;
        EXPECT_EQ(n, c.outN) << c.c << " " << c.d << " " << c.s << " " << c.n;
    }
}

TEST(Rect16Test, ClipTo)
{
    const Rect16 limit(0, 0, 10, 10);
    struct Case {
        Rect16 in, out;
    };
    const Case cases[] = {
        {Rect16(-5, -5, 20, 20), Rect16(0, 0, 10, 10)},
        {Rect16(20, 0, 5, 5), Rect16(20, 0, 0, 5)},
        {Rect16(2, 20, 5, 5), Rect16(2, 20, 5, 0)},
        {Rect16(8, 8, 4, 4), Rect16(8, 8, 2, 2)},
    };
    for (const Case& c : cases) {
        Rect16 r = c.in;
        r.clipTo(limit);
        EXPECT_EQ(r, c.out);
        Rect16 f = c.in;
        clipTo(&f, limit);
        EXPECT_EQ(f, c.out);
    }
}

TEST(Rect16Test, ConstructorTruncatesAndDefaultIsZero)
{
    // Each argument keeps its low 16 bits: 0x12345 becomes 0x2345 and 0x10002 becomes 2.
    const Rect16 r(0x12345, -1, 0x10002, 7);
    EXPECT_EQ(r.x, 0x2345);
    EXPECT_EQ(r.y, -1);
    EXPECT_EQ(r.w, 2);
    EXPECT_EQ(Rect16(), Rect16(0, 0, 0, 0));
}

TEST(Rect16Test, IntersectsAndContains)
{
    const Rect16 a(0, 0, 10, 10);
    EXPECT_TRUE(a.intersects(Rect16(10, 10, 5, 5)));  // touching corners count
    EXPECT_TRUE(a.intersects(Rect16(-5, 3, 5, 1)));
    EXPECT_FALSE(a.intersects(Rect16(11, 0, 5, 5)));
    EXPECT_FALSE(a.intersects(Rect16(0, -6, 5, 5)));
    EXPECT_TRUE(a.contains(Rect16(0, 0, 10, 10)));
    EXPECT_TRUE(a.contains(Rect16(2, 2, 3, 3)));
    EXPECT_FALSE(a.contains(Rect16(2, 2, 9, 3)));
    // Sums are taken before truncation: a rectangle near the 16-bit edge does not wrap.
    const Rect16 edge(32000, 0, 700, 10);
    EXPECT_TRUE(edge.contains(Rect16(32600, 0, 50, 5)));
}

TEST(Rect16Test, UniteKeepInsideCutAway)
{
    Rect16 r(0, 0, 4, 4);
    // Zero width makes this rectangle empty, so it adds nothing despite its height of 5.
    r.unite(Rect16(10, 10, 0, 5));
    EXPECT_EQ(r, Rect16(0, 0, 4, 4));
    r.unite(Rect16(6, -2, 2, 2));
    EXPECT_EQ(r, Rect16(0, -2, 8, 6));
    Rect16 empty;
    empty.unite(Rect16(1, 2, 3, 4));
    EXPECT_EQ(empty, Rect16(1, 2, 3, 4));

    Rect16 box(95, -10, 10, 10);
    // With a margin of 2 the right edge may reach 98, so x becomes 98 - 10 = 88, and the top moves
    // down to 2.
    box.keepInside(Rect16(0, 0, 100, 100), 2);
    EXPECT_EQ(box, Rect16(88, 2, 10, 10));
    Rect16 big(50, 50, 200, 200);
    big.keepInside(Rect16(0, 0, 100, 100), 0);
    EXPECT_EQ(big, Rect16(0, 0, 200, 200));  // left and top win

    Rect16 c1(10, 0, 20, 5);
    // The start moves by 10 - 4 = 6 and the width drops by the same 6, so the right edge stays at
    // 30.
    c1.cutAway(Rect16(4, 0, 3, 3));
    EXPECT_EQ(c1, Rect16(16, 0, 14, 5));
    Rect16 c2(10, 0, 20, 5);
    c2.cutAway(Rect16(15, 0, 3, 3));
    EXPECT_EQ(c2, Rect16(10, 0, 17, 5));
    Rect16 c3(10, 10, 20, 5);
    // The same shift of 6 on a height of 5 gives -1: the size is not held at 0.
    c3.cutAway(Rect16(10, 4, 3, 3));
    EXPECT_EQ(c3, Rect16(10, 16, 20, -1));
}

}  // namespace
