// The popup box without drawing: menu rows from a mask, layout and content fit, message wrapping
// and scrolling per screen width, selection wrap, stylus hits, image timeouts, the empty menu.
#include "tests/game/popup/popup_fixture.h"

namespace {

struct Rect {
    int32_t x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
}

Rect rectOf(const PopupBox& box) { return Rect{box.myX, box.myY, box.myWidth, box.myHeight}; }

TEST(PopupMenu, MaskChoosesTheRows)
{
    struct Case {
        int32_t items;
        uint32_t mask;
        std::vector<int32_t> rows;
    };
    std::vector<int32_t> first32;
    for (int32_t i = 0; i < 32; ++i)
        first32.push_back(i);
    const Case cases[] = {
        {5, 0x16u, {1, 2, 4}},
        {3, 0xDu, {0, 2}},           // a bit above the item count is ignored
        {40, 0xFFFFFFFFu, first32},  // items beyond the 32nd are never shown
        {5, 0u, {}},
    };
    for (const Case& c : cases) {
        PopupWorld w;
        std::vector<std::u16string> items;
        for (int32_t i = 0; i < c.items; ++i)
            items.push_back(u"I" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
        w.menu(items, c.mask);
        EXPECT_EQ(c.rows, values(w.myBox.myRowItems)) << c.mask;
        ASSERT_EQ(static_cast<int32_t>(c.rows.size()), w.myBox.myRows.length());
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(items[static_cast<size_t>(c.rows[r])], str(*w.myBox.myRows.at(static_cast<int32_t>(r))));
        EXPECT_EQ(PopupKind_Menu, w.myBox.myKind);
        EXPECT_TRUE(w.myBox.myShown);
    }
    PopupWorld w;
    w.menu({u"A", u"B", u"C", u"D", u"E"}, 0x16u);
    w.myBox.moveSelection(1);
    EXPECT_EQ(2, w.myBox.selectedItem());
}

TEST(PopupLayout, CentredFitSpansTheScreenThenShrinksAroundTheCentre)
{
    struct Case {
        int32_t width, height;
        Rect expected;
    };
    // Rows 12, 24 and 6 wide: content 24 + 8 by 3 lines of 10 + 4.
    const Case cases[] = {
        {240, 320, {104, 143, 32, 34}},
        {320, 240, {144, 103, 32, 34}},
    };
    for (const Case& c : cases) {
        PopupWorld w;
        w.myHost.myWidth = c.width;
        w.myHost.myHeight = c.height;
        w.menu({u"AB", u"ABCD", u"A"});
        w.myBox.setLayout(c.width / 2, c.height / 2, 0, 0, 0xF0);
        EXPECT_EQ(c.expected, rectOf(w.myBox)) << c.width;
        EXPECT_EQ(0u, w.myBox.myLayoutFlags);
        w.myBox.relayout();
        EXPECT_EQ(c.expected, rectOf(w.myBox)) << "a second relayout keeps the box";
        const int32_t last[5] = {c.width / 2, c.height / 2, 0, 0, 0xF0};
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(last[i], w.myBox.myLastLayout[i]);
    }
}

TEST(PopupLayout, FlagsPerAxis)
{
    struct Case {
        uint32_t flags;
        Rect given;
        Rect expected;
    };
    // A 240 x 320 screen; the three rows fit in 32 x 34.
    const Case cases[] = {
        {0x01, {20, 30, 100, 80}, {20, 30, 100, 80}},
        {0x61, {20, 100, 0, 80}, {20, 60, 32, 80}},  // fit from the left edge; y centred
        {0x70, {120, 100, 0, 80}, {104, 60, 32, 80}},
        {0xB0, {120, 200, 100, 0}, {70, 183, 100, 34}},  // height fitted around y = 200
        {0xC5, {10, 20, 0, 0}, {10, 20, 32, 34}},
        {0xCA, {200, 300, 0, 0}, {168, 266, 32, 34}},  // right and bottom edges stay
        {0x300, {10, 20, 0, 0}, {10, 20, 230, 300}},   // fill: the screen, not shrunk
    };
    for (const Case& c : cases) {
        PopupWorld w;
        w.menu({u"AB", u"ABCD", u"A"});
        w.myBox.setLayout(c.given.x, c.given.y, c.given.w, c.given.h, c.flags);
        EXPECT_EQ(c.expected, rectOf(w.myBox)) << std::hex << c.flags;
        EXPECT_EQ(3, w.myBox.myVisibleLines) << std::hex << c.flags;
    }
}

TEST(PopupMessage, WrapWidthAndScrollingFollowTheScreen)
{
    struct Case {
        int32_t screenWidth;
        bool titled;
        int32_t lines, visible, positions;
    };
    // A 50 x 34 box: wrapped to 32 pixels (one word a line) with room for 3 lines, except on the
    // widths whose messages wrap to 215 pixels, where the seven words make one line.
    const Case cases[] = {
        {240, false, 7, 3, 5}, {360, false, 7, 3, 5}, {320, false, 1, 1, 1}, {400, false, 1, 1, 1},
        {440, false, 1, 1, 1}, {240, true, 7, 1, 7},  // the title's band leaves room for one line
    };
    for (const Case& c : cases) {
        PopupWorld w;
        w.myHost.myWidth = c.screenWidth;
        w.myBox.showMessage(ValueString(u"AAAA BBBB CCCC DDDD EEEE FFFF GGGG"),
                            c.titled ? ValueString(u"T") : ValueString(), ValueString());
        EXPECT_FALSE(w.myBox.myShown) << "not laid out yet";
        w.myBox.setLayout(0, 0, 50, 34, 0x01);
        SCOPED_TRACE(c.screenWidth);
        EXPECT_EQ(c.lines, w.myBox.myLines.length());
        EXPECT_EQ(c.visible, w.myBox.myVisibleLines);
        EXPECT_EQ(c.positions, w.myBox.myScrollPositions);
    }
}

TEST(PopupMessage, KeysScrollWithinTheTextAndNeverSelect)
{
    PopupWorld w;
    w.myBox.showMessage(ValueString(u"AAAA BBBB CCCC DDDD EEEE FFFF GGGG"), ValueString(), ValueString());
    w.myBox.setLayout(0, 0, 50, 34, 0x01);
    w.myBox.mySelection = 2;
    std::vector<int32_t> firstLines;
    for (int32_t i = 0; i < 6; ++i) {
        w.myHost.press(w.myBox, Key_Down);
        firstLines.push_back(w.myBox.myFirstLine);
    }
    for (int32_t i = 0; i < 6; ++i) {
        w.myHost.press(w.myBox, Key_Up);
        firstLines.push_back(w.myBox.myFirstLine);
    }
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 4, 4, 3, 2, 1, 0, 0, 0}), firstLines);
    EXPECT_EQ(2, w.myBox.mySelection);
    // A hidden box ignores the keys.
    w.myBox.myShown = false;
    w.myHost.press(w.myBox, Key_Down);
    EXPECT_EQ(0, w.myBox.myFirstLine);
}

TEST(PopupMessage, EmptyTextLeavesTheLinesAndTheBoxUnfitted)
{
    PopupWorld w;
    w.menu({u"A", u"B"});
    w.myBox.showMessage(ValueString(), ValueString(), ValueString());
    w.myBox.setLayout(120, 160, 0, 0, 0xF0);
    EXPECT_EQ((std::vector<std::u16string>{u"A", u"B"}), lineTexts(w.myBox.myLines));
    EXPECT_EQ((Rect{0, 0, 240, 320}), rectOf(w.myBox));
    EXPECT_EQ(0xF0u, w.myBox.myLayoutFlags);
    EXPECT_TRUE(w.myBox.myShown);
}

TEST(PopupMenu, SelectionWrapsBothWaysAndStaysVisible)
{
    PopupWorld w;
    w.menu({u"A", u"B", u"C"});
    w.myBox.setLayout(0, 0, 100, 24, 0x01);  // room for two rows
    ASSERT_EQ(2, w.myBox.myVisibleLines);
    struct Step {
        uint32_t key;
        int32_t selection, firstLine;
    };
    const Step steps[] = {
        {Key_Up, 2, 1},    // up on the first row: the last, scrolled into view
        {Key_Down, 0, 0},  // down on the last row: the first
        {Key_Down, 1, 0}, {Key_Down, 2, 1}, {Key_Up | Key_Down, 1, 1},  // up wins
    };
    for (const Step& s : steps) {
        w.myHost.press(w.myBox, s.key);
        EXPECT_EQ(s.selection, w.myBox.mySelection) << s.key;
        EXPECT_EQ(s.firstLine, w.myBox.myFirstLine) << s.key;
    }
    // Far outside the rows still lands on a row.
    w.myBox.moveSelection(-7);
    EXPECT_EQ(2, w.myBox.mySelection);
    w.myBox.moveSelection(3);
    EXPECT_EQ(0, w.myBox.mySelection);
}

TEST(PopupMenu, EmptyMenuMovesNothing)
{
    PopupWorld w;
    w.menu({u"A", u"B"}, 0u);
    w.myBox.setLayout(120, 160, 0, 0, 0xF0);
    EXPECT_EQ(0, w.myBox.myRows.length());
    EXPECT_EQ(0, w.myBox.myVisibleLines);
    EXPECT_EQ(1, w.myBox.myScrollPositions);
    for (uint32_t key : {Key_Up, Key_Down})
        w.myHost.press(w.myBox, key);
    w.myBox.moveSelection(5);
    w.myBox.handleStylus(120, 160);
    EXPECT_EQ(0, w.myBox.mySelection);
    EXPECT_EQ(0, w.myBox.myFirstLine);
    EXPECT_EQ(-1, w.myBox.selectedItem());
    EXPECT_EQ(0, w.myHost.myConfirms);
    Graphics g{0, 0, 240, 320, 0};
    w.myBox.draw(g);  // no lines: no body, nothing to scroll
}

TEST(PopupMenu, RelayoutKeepsTheSelectionInView)
{
    PopupWorld w;
    w.menu({u"A", u"B", u"C", u"D"});
    w.myBox.setLayout(0, 0, 100, 24, 0x01);
    w.myBox.moveSelection(3);
    w.myBox.setLayout(0, 0, 100, 24, 0x01);
    EXPECT_EQ(3, w.myBox.mySelection);
    EXPECT_EQ(2, w.myBox.myFirstLine);
}

TEST(PopupStylus, RowsSelectThenConfirm)
{
    struct Case {
        const char* name;
        int32_t screenWidth, state;
        bool header;
        int32_t x, y;
        int32_t selection, confirms;
    };
    // 240 wide: the centred box is (104, 143, 32, 34); rows from y 145, 10 high, edges included.
    // 320 wide on a menu page: the compact box (50, 103, 219, 60); rows from y 132.
    const Case cases[] = {
        {"second row", 240, 21, false, 110, 158, 1, 0},
        {"selected row confirms", 240, 21, false, 110, 150, 0, 1},
        {"left edge", 240, 21, false, 104, 165, 1, 0},
        {"shared edge goes to the upper row", 240, 21, false, 136, 155, 0, 1},
        {"left of the box", 240, 21, false, 103, 158, 0, 0},
        {"below the rows", 240, 21, false, 110, 176, 0, 0},
        {"a page state has no rows", 240, 25, false, 110, 158, 0, 0},
        {"level list rows start 5 lower", 240, 40, false, 110, 151, 0, 1},
        {"level list second row", 240, 40, false, 110, 161, 1, 0},
        {"compact second row", 320, 21, true, 60, 145, 1, 0},
        {"compact first row", 320, 21, true, 60, 133, 0, 1},
    };
    for (const Case& c : cases) {
        PopupWorld w;
        w.myHost.myWidth = c.screenWidth;
        w.myHost.myState = c.state;
        w.myHost.myHeaderDrawn = c.header;
        w.menu({u"AB", u"ABCD", u"A"});
        w.myBox.setLayout(120, 160, 0, 0, 0xF0);
        Graphics g{0, 0, c.screenWidth, 320, 0};
        w.myBox.draw(g);  // applies the compact geometry of menu pages
        w.myBox.handleStylus(c.x, c.y);
        EXPECT_EQ(c.selection, w.myBox.mySelection) << c.name;
        EXPECT_EQ(c.confirms, w.myHost.myConfirms) << c.name;
    }
}

TEST(PopupImage, TimeoutAndTheLeftSoftKey)
{
    PopupWorld w;
    w.myBox.showImage(nullptr, 100);
    EXPECT_EQ(PopupKind_Image, w.myBox.myKind);
    EXPECT_EQ((Rect{0, 0, 240, 320}), rectOf(w.myBox));
    w.myHost.press(w.myBox, 0, 20);  // starts timer 0; the first tick counts nothing
    EXPECT_EQ(1, w.myHost.myTimerStarts);
    for (int32_t i = 0; i < 2; ++i) {
        w.myHost.press(w.myBox, 0, 40);
        EXPECT_EQ(PopupKind_Image, w.myBox.myKind);
    }
    w.myHost.press(w.myBox, 0, 40);
    EXPECT_EQ(PopupKind_Closed, w.myBox.myKind);

    // A negative timeout only yields to the left soft key, which leaves the countdown running.
    w.myBox.showImage(nullptr, -1);
    EXPECT_EQ(INT32_MAX, w.myBox.myTimeout);
    w.myHost.press(w.myBox, 0);
    for (int32_t i = 0; i < 5; ++i)
        w.myHost.press(w.myBox, 0, 100000000);
    EXPECT_EQ(PopupKind_Image, w.myBox.myKind);
    w.myHost.press(w.myBox, Key_SoftLeft);
    EXPECT_EQ(PopupKind_Closed, w.myBox.myKind);
    EXPECT_TRUE(w.myHost.myTimerActive[0]);
    const int32_t left = w.myHost.myTimerCount[0];

    // The next image continues that countdown instead of starting its own.
    w.myBox.showImage(nullptr, 500);
    w.myHost.press(w.myBox, 0, 30);
    EXPECT_EQ(2, w.myHost.myTimerStarts);
    EXPECT_EQ(left - 30, w.myHost.myTimerCount[0]);
}

TEST(PopupPlain, TitlesOnTheWholeScreen)
{
    PopupWorld w;
    w.myHost.myWidth = 320;
    w.myHost.myHeight = 240;
    w.myBox.showPlain(ValueString(u"T"), ValueString(u"S"));
    EXPECT_EQ(PopupKind_Plain, w.myBox.myKind);
    EXPECT_EQ((Rect{0, 0, 320, 240}), rectOf(w.myBox));
    EXPECT_TRUE(w.myBox.myShown);
    EXPECT_EQ(u"S", str(w.myBox.mySubtitle));
}

}  // namespace

namespace {

TEST(PopupMessage, ResizeLayoutAlternatesWithTheCurrentOne)
{
    PopupWorld w;
    w.myBox.showMessage(ValueString(u"AB"), ValueString(), ValueString());
    w.myBox.setLayout(0, 0, 100, 40, 0x01);
    w.myBox.setResizeLayout(120, 160, 0, 0, 0xF0);
    EXPECT_EQ((Rect{0, 0, 100, 40}), rectOf(w.myBox)) << "storing moves nothing";
    const Rect centred{110, 153, 20, 14};  // "AB" and one line, centred on (120, 160)
    const Rect expected[] = {centred, {0, 0, 100, 40}, centred};
    for (const Rect& r : expected) {
        w.myBox.swapResizeLayout();
        EXPECT_EQ(r, rectOf(w.myBox));
    }
}

}  // namespace

namespace {

TEST(PopupMessage, CompactMenuPageWithOneLineNeverScrollsBelowTheText)
{
    // Menu pages 320, 400 and 440 wide show two lines in a fixed box; with a one-line text that
    // leaves no scroll position, and scrolling down must not move before the first line.
    for (int32_t width : {320, 400, 440}) {
        PopupWorld w;
        w.myHost.myWidth = width;
        w.myHost.myHeaderDrawn = true;
        w.myBox.showMessage(ValueString(u"AB"), ValueString(), ValueString());
        w.myBox.setLayout(width / 2, 120, 0, 0, 0xF0);
        Graphics g{0, 0, width, 240, 0};
        w.myBox.draw(g);
        EXPECT_EQ(2, w.myBox.myVisibleLines);
        EXPECT_EQ(0, w.myBox.myScrollPositions);
        w.myHost.press(w.myBox, Key_Down);
        EXPECT_EQ(0, w.myBox.myFirstLine) << width;
        w.myBox.draw(g);  // two visible lines of a one-line text: only the one is drawn
        w.myBox.handleStylus(w.myBox.myX + 1, w.myBox.myY + 40);
    }
}

TEST(PopupMessage, WithoutAFontEveryLineFits)
{
    FakePopupHost host;
    PopupBox box;
    box.setHost(&host);
    box.showMessage(ValueString(u"AAAA BBBB"), ValueString(), ValueString());
    box.setLayout(0, 0, 50, 34, 0x01);
    EXPECT_EQ(1, box.myLines.length());  // no widths: one line
    EXPECT_EQ(1, box.myVisibleLines);
    EXPECT_EQ(1, box.myScrollPositions);
    // A box too low for any line, whose title band leaves less than nothing, shows none.
    PopupWorld w;
    w.myBox.showMessage(ValueString(u"AAAA BBBB"), ValueString(u"T"), ValueString());
    w.myBox.setLayout(0, 0, 50, 0, 0x01);
    EXPECT_EQ(2, w.myBox.myLines.length());
    EXPECT_EQ(0, w.myBox.myVisibleLines);
    EXPECT_EQ(3, w.myBox.myScrollPositions);
}

}  // namespace

namespace {

TEST(PopupLayout, CompactMenuPageGeometry)
{
    struct Case {
        int32_t width;
        bool message;
        Rect expected;
    };
    const Case cases[] = {
        {320, true, {6, 103, 219, 60}},   {320, false, {50, 103, 219, 60}}, {440, true, {104, 145, 92, 50}},
        {440, false, {175, 145, 92, 50}}, {400, true, {84, 145, 92, 50}},   {400, false, {155, 145, 92, 50}},
    };
    for (const Case& c : cases) {
        PopupWorld w;
        w.myHost.myWidth = c.width;
        w.myHost.myHeaderDrawn = true;
        if (c.message)
            w.myBox.showMessage(ValueString(u"AAAA BBBB CCCC"), ValueString(), ValueString());
        else
            w.menu({u"AB", u"ABCD", u"A"});
        w.myBox.setLayout(c.width / 2, 160, 0, 0, 0xF0);
        Graphics g{0, 0, c.width, 320, 0};
        w.myBox.draw(g);
        EXPECT_EQ(c.expected, rectOf(w.myBox)) << c.width << (c.message ? " message" : " menu");
        EXPECT_EQ(2, w.myBox.myVisibleLines);
        // Off a menu page the box keeps its own layout.
        w.myHost.myHeaderDrawn = false;
        w.myBox.setLayout(10, 20, 100, 80, 0x01);
        w.myBox.draw(g);
        EXPECT_EQ((Rect{10, 20, 100, 80}), rectOf(w.myBox));
    }
}

}  // namespace
