// Coverage of the raster stages against an exact model of the same edge equations in 128-bit
// integers: a pixel is covered when its centre lies in the closed polygon. The rasteriser's
// edge x comes from the reciprocal table, so pixels whose centre lies within that precision of
// an edge are left out of the comparison.
#include "tests/renderer/poly/poly_fixture.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

using Int128 = __int128;

struct Pt {
    int32_t x, y;  // 16.16
};

Int128 cross(Pt p, Pt q, int64_t cx, int64_t cy)
{
    return Int128(q.x - p.x) * (cy - p.y) - Int128(q.y - p.y) * (cx - p.x);
}

int64_t centre(int32_t i) { return (int64_t(i) << 16) + 0x8000; }

// Centre of pixel (x, y) inside the closed convex polygon.
bool insideExact(const std::vector<Pt>& poly, int32_t x, int32_t y)
{
    bool anyPositive = false, anyNegative = false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Int128 c = cross(poly[i], poly[(i + 1) % poly.size()], centre(x), centre(y));
        anyPositive |= c > 0;
        anyNegative |= c < 0;
    }
    return !(anyPositive && anyNegative);
}

// Horizontal distance from the centre to the edge line is below the rasteriser's precision.
bool nearEdge(Pt p, Pt q, int32_t x, int32_t y)
{
    const double dy = double(q.y - p.y);
    if (dy == 0) {
        return false;
    }
    const double lo = std::min(p.y, q.y) - 65536.0, hi = std::max(p.y, q.y) + 65536.0;
    if (double(centre(y)) < lo || double(centre(y)) > hi) {
        return false;
    }
    const double distance = std::fabs(double(cross(p, q, centre(x), centre(y)))) / std::fabs(dy);
    double tolerance = std::fabs(double(q.x - p.x)) / 2000.0 + std::fabs(dy) / 16384.0 + 16.0;
    if (std::fabs(dy) < 65536.0) {
        // An edge shorter than one row is stepped as if it were one row long.
        tolerance += std::fabs(double(q.x - p.x));
    }
    return distance <= tolerance;
}

bool nearAnyEdge(const std::vector<Pt>& poly, int32_t x, int32_t y)
{
    for (size_t i = 0; i < poly.size(); ++i) {
        if (nearEdge(poly[i], poly[(i + 1) % poly.size()], x, y)) {
            return true;
        }
    }
    return false;
}

std::vector<int32_t> flatten(const std::vector<Pt>& poly)
{
    std::vector<int32_t> out;
    for (Pt p : poly) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

Pt randomPoint(std::mt19937& rng, int32_t lo, int32_t hi)
{
    std::uniform_int_distribution<int32_t> d(lo * kOne, hi * kOne);
    return Pt{d(rng), d(rng)};
}

class PolyCoverageTest : public PolyTest {
protected:
    void SetUp() override
    {
        PolyTest::SetUp();
        useTarget(256, 256, TeskFormat_R5G6B5);
        myContext->setNativeSpan(recordingSpan);
        coverage().reset(256, 256);
    }

    void draw(const std::vector<Pt>& poly) { drawPoints(flatten(poly)); }
};

TEST_F(PolyCoverageTest, RandomTrianglesAgreeWithTheExactModelAwayFromEdges)
{
    std::mt19937 rng(20261219);
    for (int round = 0; round < 60; ++round) {
        const std::vector<Pt> tri = {randomPoint(rng, 2, 250), randomPoint(rng, 2, 250), randomPoint(rng, 2, 250)};
        coverage().reset(256, 256);
        myContext->myRasterKind = round % 2 == 0 ? 4 : 1;
        myContext->setNativeSpan(round % 2 == 0 ? recordingSpan : walkerSpan);
        draw(tri);
        int32_t mismatches = 0;
        for (int32_t y = 0; y < 256; ++y) {
            for (int32_t x = 0; x < 256; ++x) {
                if (nearAnyEdge(tri, x, y)) {
                    continue;
                }
                const int32_t expected = insideExact(tri, x, y) ? 1 : 0;
                if (coverage().at(x, y) != expected) {
                    ++mismatches;
                    ADD_FAILURE() << x << "," << y << " got " << coverage().at(x, y) << " tri " << tri[0].x << " "
                                  << tri[0].y << " " << tri[1].x << " " << tri[1].y << " " << tri[2].x << " "
                                  << tri[2].y;
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "round " << round;
    }
}

TEST_F(PolyCoverageTest, TrianglesSharingAnEdgeLeaveNoGapAndOverlapOnlyOnIt)
{
    // Shared edge A-C with exact pixel centres on it every second row.
    const Pt a{10 * kOne + 0x8000, 5 * kOne + 0x8000}, c{30 * kOne + 0x8000, 45 * kOne + 0x8000};
    const Pt b{60 * kOne + 0x1234, 12 * kOne + 0x777}, d{2 * kOne + 0x4321, 50 * kOne + 0x999};
    draw({a, b, c});
    draw({a, c, d});
    const std::vector<Pt> quad = {a, b, c, d};
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const bool onShared = cross(a, c, centre(x), centre(y)) == 0 && centre(y) >= a.y && centre(y) <= c.y;
            const int32_t count = coverage().at(x, y);
            const bool nearOuter =
                nearEdge(a, b, x, y) || nearEdge(b, c, x, y) || nearEdge(c, d, x, y) || nearEdge(d, a, x, y);
            if (onShared && !nearOuter) {
                // Once or twice: the table slope may put the edge a hair to either side.
                EXPECT_GE(count, 1) << x << "," << y;
                EXPECT_LE(count, 2) << x << "," << y;
            } else if (!nearAnyEdge(quad, x, y)) {
                EXPECT_EQ(count, insideExact(quad, x, y) ? 1 : 0) << x << "," << y;
            } else {
                EXPECT_LE(count, onShared ? 2 : 1) << x << "," << y;
            }
        }
    }

    // Random pairs: no gap inside the union, double cover only within precision of the shared edge.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const Pt p = randomPoint(rng, 20, 230), q = randomPoint(rng, 20, 230);
        const Pt r = randomPoint(rng, 20, 230), s = randomPoint(rng, 20, 230);
        const Int128 sideR = cross(p, q, r.x, r.y), sideS = cross(p, q, s.x, s.y);
        if ((sideR > 0) == (sideS > 0) || sideR == 0 || sideS == 0) {
            continue;
        }
        coverage().reset(256, 256);
        draw({p, r, q});
        draw({p, q, s});
        const std::vector<Pt> first = {p, r, q}, second = {p, q, s};
        for (int32_t y = 0; y < 256; ++y) {
            for (int32_t x = 0; x < 256; ++x) {
                const int32_t count = coverage().at(x, y);
                if (count == 2) {
                    EXPECT_TRUE(nearEdge(p, q, x, y)) << "round " << round << " " << x << "," << y;
                }
                const bool inUnion = insideExact(first, x, y) || insideExact(second, x, y);
                const bool nearOuter =
                    nearEdge(p, r, x, y) || nearEdge(r, q, x, y) || nearEdge(q, s, x, y) || nearEdge(s, p, x, y);
                if (inUnion && !nearOuter) {
                    EXPECT_GE(count, 1) << "round " << round << " " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(PolyCoverageTest, WholePixelTranslationMovesCoverageUnchanged)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round) {
        std::vector<Pt> tri = {randomPoint(rng, 2, 120), randomPoint(rng, 2, 120), randomPoint(rng, 2, 120)};
        coverage().reset(256, 256);
        draw(tri);
        const std::vector<int32_t> before = coverage().counts;
        const int32_t dx = 1 + round % 7 * 13, dy = 3 + round % 5 * 17;
        for (Pt& p : tri) {
            p.x += dx * kOne;
            p.y += dy * kOne;
        }
        coverage().reset(256, 256);
        draw(tri);
        for (int32_t y = 0; y + dy < 256; ++y) {
            for (int32_t x = 0; x + dx < 256; ++x) {
                ASSERT_EQ(coverage().at(x + dx, y + dy), before[static_cast<size_t>(y) * 256 + x]) << "round " << round;
            }
        }
    }
}

TEST_F(PolyCoverageTest, RowsIncludeCentresOnBothEdgeEnds)
{
    const int32_t h = 0x8000;
    draw({{h, h}, {10 * kOne + h, h}, {h, 10 * kOne + h}});
    ASSERT_FALSE(coverage().rows.empty());
    EXPECT_EQ(coverage().rows.front(), 0);
    EXPECT_EQ(coverage().rows.back(), 10);
    EXPECT_EQ(coverage().rows.size(), 11u);
    // Row 0 takes its x from the horizontal top edge, whose set-up x is its first end.
    EXPECT_EQ(coverage().at(0, 0), 1);
    EXPECT_EQ(coverage().at(0, 10), 1);
    EXPECT_EQ(coverage().at(1, 10), 0);

    // Two triangles meeting on a horizontal edge at a row centre both draw that row, into the
    // target. The one below starts its walk on that edge, whose set-up x is its first end for both
    // chains: row 0 gets column 0 alone. The one above ends there: its edges reach row 0 near
    // x = 0.5 and 20.5, so it fills the columns between (0 and 20, whose centres lie on its edges,
    // depend on the reciprocal's precision). Neither draws on the far side of the edge.
    myContext->setNativeSpan(flatSpan);
    for (bool above : {false, true}) {
        SCOPED_TRACE(above ? "triangle above the edge" : "triangle below the edge");
        std::memset(myTarget->colorRow(0), 0, static_cast<size_t>(256) * 2 * 256);
        if (above) {
            draw({{h, h}, {10 * kOne, -10 * kOne + h}, {20 * kOne + h, h}});
        } else {
            draw({{h, h}, {20 * kOne + h, h}, {10 * kOne, 10 * kOne + h}});
        }
        for (int32_t x = 0; x < 24; ++x) {
            if (above && (x == 0 || x == 20)) {
                continue;
            }
            const bool drawn = above ? x < 20 : x == 0;
            EXPECT_EQ(pixel16(x, 0), drawn ? 0xFFFF : 0) << x;
        }
        // Row 1 lies inside the triangle below, outside the one above.
        EXPECT_EQ(pixel16(10, 1), above ? 0 : 0xFFFF);
    }
}

TEST_F(PolyCoverageTest, CullingByOrientation)
{
    struct Case {
        uint8_t cullEnabled;
        uint8_t cullFace;
        bool reversed;
        bool draws;
    };
    const Case cases[] = {{1, 1, false, false}, {1, 1, true, true},  {1, 0, true, false},
                          {1, 0, false, true},  {0, 1, false, true}, {0, 1, true, true}};
    for (const Case& c : cases) {
        coverage().reset(256, 256);
        myContext->myCullEnabled = c.cullEnabled;
        myContext->myCullFace = c.cullFace;
        std::vector<Pt> tri = {{0, 0}, {10 * kOne, 0}, {0, 10 * kOne}};
        if (c.reversed) {
            std::swap(tri[1], tri[2]);
        }
        draw(tri);
        EXPECT_EQ(!coverage().rows.empty(), c.draws) << int(c.cullEnabled) << int(c.cullFace) << c.reversed;
    }
}

TEST_F(PolyCoverageTest, ZeroAreaDrawsNothing)
{
    draw({{0, 0}, {10 * kOne, 10 * kOne}, {20 * kOne, 20 * kOne}});
    EXPECT_TRUE(coverage().rows.empty());
}

TEST_F(PolyCoverageTest, QuadIsSplitIntoAFanUnlessWholePolygons)
{
    std::vector<int32_t>* none = nullptr;
    (void)none;
    setPositions(flatten({{2 * kOne, 2 * kOne}, {20 * kOne, 2 * kOne}, {20 * kOne, 12 * kOne}, {2 * kOne, 12 * kOne}}));
    drawPolygon(*myContext, 0, 4, 0);  // leaves the 2D stages and the records in place
    PolygonList list = myContext->myVertexPtrs[0];
    ASSERT_EQ(list.count, 4);

    coverage().reset(256, 256);
    myContext->myWholePolygons = 1;
    rasterisePlanes(myContext, &list);
    const std::vector<int32_t> whole = coverage().rows;
    const std::vector<int32_t> wholeCounts = coverage().counts;

    coverage().reset(256, 256);
    myContext->myWholePolygons = 0;
    rasterisePlanes(myContext, &list);
    // Two triangles: rows 2..11 each, drawn one triangle after the other.
    EXPECT_EQ(whole.size(), 10u);
    EXPECT_EQ(coverage().rows.size(), 20u);
    EXPECT_EQ(coverage().rows[9], 11);
    EXPECT_EQ(coverage().rows[10], 2);
    // The diagonal's centres are covered twice by the fan, every other pixel as by the whole one.
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const int32_t w = wholeCounts[static_cast<size_t>(y) * 256 + x];
            EXPECT_LE(coverage().at(x, y) - w, 1);
            EXPECT_GE(coverage().at(x, y), w);
        }
    }
}

TEST_F(PolyCoverageTest, RowsAboveTheClipAreWalkedButNotDrawn)
{
    myContext->myClipY0 = 5;
    myContext->setNativeSpan(flatSpan);
    myContext->myColorR = 255;
    myContext->myColorG = 0;
    myContext->myColorB = 0;
    draw({{kOne, 0}, {9 * kOne, 0}, {9 * kOne, 20 * kOne}, {kOne, 20 * kOne}});
    for (int32_t y = 0; y < 22; ++y) {
        EXPECT_EQ(pixel16(4, y), (y >= 5 && y < 20) ? 0xF800 : 0) << y;
    }
}

TEST_F(PolyCoverageTest, EdgeWalkerPassesTheSmallerXFirst)
{
    myContext->myRasterKind = 1;
    myContext->setNativeSpan(walkerSpan);
    // Both orders of the same triangle: one has its index-decreasing chain on the right.
    for (bool reversed : {false, true}) {
        coverage().reset(256, 256);
        std::vector<Pt> tri = {{5 * kOne, 2 * kOne}, {40 * kOne, 30 * kOne}, {3 * kOne, 25 * kOne}};
        if (reversed) {
            std::swap(tri[1], tri[2]);
        }
        draw(tri);
        ASSERT_FALSE(coverage().walkerX.empty());
        for (const auto& xs : coverage().walkerX) {
            EXPECT_LE(xs.first, xs.second);
        }
    }
}

}  // namespace
