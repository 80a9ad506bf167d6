/*
 * Drives the window, message, timer and message box calls on a headless backend, where scheduled
 * input and a test clock stand in for the device. Window messages end up in CALLBACK_record, which
 * logs them to gSeen; drain returns what came out of the queue instead, so comparing the two tells
 * sent messages from queued ones. The clock stands still until ceHeadlessAdvance moves it or
 * GetMessageW skips ahead to the next deadline. SetUp resets the log and the paint flag because
 * both are globals that outlive a test. The last test uses a real second process rather than the
 * headless input.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceWindow.h"
#include "tests/platform/ceapi/CeTestEnv.h"

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD ticks;
};
std::vector<Seen> gSeen;
// While this is false WM_PAINT is answered without validating, so the window stays dirty and the
// message comes back at each retrieval.
bool gValidateOnPaint = true;

// Logs before it handles, so a message sent from inside DefWindowProcW lands after its cause:
// WM_CLOSE first, then the WM_DESTROY it leads to. The quit code 3 is what the GetMessageW test
// looks for at the end of its loop.
LRESULT CALLBACK_record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    gSeen.push_back(Seen{message, wParam, lParam, GetTickCount()});
    if (message == WM_PAINT) {
        if (gValidateOnPaint)
            ValidateRect(window, nullptr);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(3);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowTest : public CeTest {
protected:
    void SetUp() override
    {
        CeTest::SetUp();
        gSeen.clear();
        gValidateOnPaint = true;
    }
    // Registers the class as well as creating the window, so it works once per ceInitialize: a
    // second registration of the same name fails. A test that needs several windows in turn has to
    // shut down and initialize again between them.
    HWND makeWindow(UINT classStyle = CS_HREDRAW | CS_VREDRAW, bool show = true)
    {
        WNDCLASSW wc = {};
        wc.style = classStyle;
        wc.lpfnWndProc = CALLBACK_record;
        wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(101));
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = u"quorvel";
        EXPECT_NE(RegisterClassW(&wc), 0);
        HWND w = CreateWindowExW(WS_EX_NODRAG, u"quorvel", u"quorvel", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                 nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        if (show) {
            ShowWindow(w, SW_SHOW);
            ValidateRect(w, nullptr);  // the first paint is not what these tests look at
        }
        // Creation and showing have already called the window procedure; clearing here lets tests
        // index gSeen from 0.
        gSeen.clear();
        return w;
    }
    // Runs the loop until nothing is ready now; returns the messages dispatched.
    std::vector<UINT> drain()
    {
        std::vector<UINT> out;
        MSG m;
        // WM_QUIT is returned but not dispatched, and whatever is queued behind it stays there. A
        // character made by TranslateMessage is fetched by a later pass of this same loop. Don't
        // call this with gValidateOnPaint false and a dirty window: WM_PAINT would never run out.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(m.message);
            if (m.message == WM_QUIT)
                break;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        return out;
    }
    std::vector<UINT> seenMessages() const
    {
        std::vector<UINT> out;
        for (const Seen& s : gSeen)
            out.push_back(s.message);
        return out;
    }
};

TEST_F(WindowTest, ShowingActivatesAndAsksForOnePaint)
{
    HWND w = makeWindow(CS_HREDRAW | CS_VREDRAW, false);
    EXPECT_TRUE(drain().empty());  // hidden windows are not painted
    EXPECT_EQ(FindWindowW(u"quorvel", u"quorvel"), w);
    EXPECT_EQ(FindWindowW(u"QUORVEL", u"quorvel"), w);  // class names ignore case
    EXPECT_EQ(FindWindowW(u"quorvel", u"other"), nullptr);
    ShowWindow(w, SW_SHOW);
    // Nothing has been drained since ShowWindow, so these four were sent straight to the window
    // procedure, not queued.
    EXPECT_EQ(seenMessages(), (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED}));
    EXPECT_EQ(gSeen[1].wParam, WA_ACTIVE);
    EXPECT_EQ(GetForegroundWindow(), w);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.right - r.left, 480);
    EXPECT_EQ(r.bottom - r.top, 640);
    EXPECT_EQ(drain(), std::vector<UINT>{WM_PAINT});
    EXPECT_TRUE(drain().empty());
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(drain(), std::vector<UINT>{WM_PAINT});
    // A window procedure that never validates keeps getting WM_PAINT, as on the device.
    gValidateOnPaint = false;
    InvalidateRect(w, nullptr, FALSE);
    MSG m;
    // Peeks a fixed number of times because drain would not return while the window stays dirty.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
        DispatchMessageW(&m);
    }
}

TEST_F(WindowTest, RetrievalOrderIsPostedInputQuitPaintTimer)
{
    HWND w = makeWindow();
    ASSERT_EQ(SetTimer(w, 1, 20, nullptr), 1u);
    // Makes the 20 ms timer due before anything else is queued, so its last place in the order
    // comes from priority and not from arrival.
    ceHeadlessAdvance(25);
    ceHeadlessKey(0, VK_F1, true);
    PostMessageW(w, WM_USER, 7, 0);
    PostQuitMessage(5);
    InvalidateRect(w, nullptr, FALSE);
    MSG m;
    std::vector<UINT> order;
    // Goes on past WM_QUIT to see what ranks below it. Nothing is dispatched, so the window is
    // validated by hand; otherwise WM_PAINT would repeat and WM_TIMER would never be reached.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 5u);
        }
        if (m.message == WM_PAINT)
            ValidateRect(w, nullptr);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER}));
}

TEST_F(WindowTest, TimerHasOnePendingMessageAndRearmingRestartsThePeriod)
{
    HWND w = makeWindow();
    drain();
    SetTimer(w, 1, 20, nullptr);
    ceHeadlessAdvance(19);
    EXPECT_TRUE(drain().empty());
    ceHeadlessAdvance(100);  // five periods pass: still one message
    EXPECT_EQ(drain(), std::vector<UINT>{WM_TIMER});
    EXPECT_TRUE(drain().empty());
    // The next one is a period after the message was taken.
    ceHeadlessAdvance(19);
    EXPECT_TRUE(drain().empty());
    ceHeadlessAdvance(1);
    EXPECT_EQ(drain(), std::vector<UINT>{WM_TIMER});
    // Arming again 15 ms into a period starts a new full period.
    ceHeadlessAdvance(15);
    // The old deadline was 5 ms away. After the next 10 ms it would have passed, yet nothing
    // comes; the message is due only at 20 ms from this call.
    SetTimer(w, 1, 20, nullptr);
    ceHeadlessAdvance(10);
    EXPECT_TRUE(drain().empty());
    ceHeadlessAdvance(10);
    EXPECT_EQ(drain(), std::vector<UINT>{WM_TIMER});
    // A killed timer takes its pending message with it.
    ceHeadlessAdvance(20);
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_TRUE(drain().empty());
    // The first call removed the timer, so there is none left to kill.
    EXPECT_FALSE(KillTimer(w, 1));
}

TEST_F(WindowTest, GetMessageMovesTheTestClockToTheNextDeadline)
{
    HWND w = makeWindow();
    drain();
    SetTimer(w, 1, 20, nullptr);
    ceHeadlessKey(50, VK_RETURN, true);
    ceHeadlessClose(75);
    MSG m;
    std::vector<std::pair<UINT, DWORD>> got;
    // The close at 75 is sent to the window procedure inside GetMessageW, so it is missing from
    // the list. It destroys the window, WM_DESTROY posts the quit, and the loop ends before the
    // timer's next deadline at 80.
    while (GetMessageW(&m, nullptr, 0, 0)) {
        got.push_back({m.message, GetTickCount()});
        DispatchMessageW(&m);
    }
    EXPECT_EQ(m.wParam, 3u);  // the window procedure's quit code on WM_DESTROY
    const std::vector<std::pair<UINT, DWORD>> expected = {
        {WM_TIMER, 20}, {WM_TIMER, 40}, {WM_KEYDOWN, 50}, {WM_TIMER, 60}};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(IsWindow(w));
    // The loop ended on a posted quit, which doesn't count as an idle one.
    EXPECT_EQ(ceHeadlessIdleQuits(), 0);
    // With nothing left to wait for, the loop ends instead of hanging.
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(ceHeadlessIdleQuits(), 1);
}

// An event however far ahead of the test clock waits for it: half the tick count's range and
// more ahead is not taken for a time already past.
TEST_F(WindowTest, AHeadlessEventFarAheadWaitsForItsTime)
{
    makeWindow();
    drain();
    // More than 0x80000000, so a signed 32-bit difference from the current tick would come out
    // negative and make the event look overdue.
    const DWORD far = 0x90000000u;
    ceHeadlessKey(far, VK_RETURN, true);
    ceHeadlessClose(far + 1);
    EXPECT_TRUE(drain().empty());
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(GetTickCount(), far);
}

TEST_F(WindowTest, KeysCarryRepeatAndReleaseBits)
{
    makeWindow();
    ceHeadlessKey(0, VK_LEFT, true);
    ceHeadlessKey(0, VK_LEFT, true);
    ceHeadlessKey(0, VK_LEFT, false);
    ceHeadlessKey(0, VK_LEFT, false);  // not held: nothing
    ceHeadlessKey(0, 'A', true);
    drain();
    // Three messages for VK_LEFT, then WM_KEYDOWN and WM_CHAR for 'A'. The second release adds
    // none.
    ASSERT_EQ(gSeen.size(), 5u);
    // Bit 30 says the key was already down before this message, bit 31 that it is being released.
    // A first press has neither, a repeat has bit 30, a release has both.
    const LPARAM bit30 = LPARAM(1) << 30;
    const LPARAM bit31 = LPARAM(1) << 31;
    EXPECT_EQ(gSeen[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(gSeen[0].lParam & (bit30 | bit31), 0);
    EXPECT_EQ(gSeen[1].lParam & (bit30 | bit31), bit30);
    EXPECT_EQ(gSeen[2].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(gSeen[2].lParam & (bit30 | bit31), bit30 | bit31);
    EXPECT_EQ(gSeen[3].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(gSeen[3].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(gSeen[4].message, static_cast<UINT>(WM_CHAR));  // from TranslateMessage
    EXPECT_EQ(gSeen[4].wParam, static_cast<WPARAM>('a'));
}

TEST_F(WindowTest, StylusPositionsAndDoubleClicks)
{
    struct Case {
        UINT classStyle;
        CeStylus action;
        int32_t button;
        UINT message;
        // Buttons down after the event, which is why the lift expects 0.
        WPARAM held;
    };
    const Case cases[] = {
        {0, CeStylus_Down, 0, WM_LBUTTONDOWN, MK_LBUTTON},
        {0, CeStylus_Move, 0, WM_MOUSEMOVE, MK_LBUTTON},
        {0, CeStylus_Up, 0, WM_LBUTTONUP, 0},
        {0, CeStylus_DoubleClick, 0, WM_LBUTTONDOWN, MK_LBUTTON},
        {CS_DBLCLKS, CeStylus_DoubleClick, 0, WM_LBUTTONDBLCLK, MK_LBUTTON},
        {0, CeStylus_Down, 1, WM_RBUTTONDOWN, MK_RBUTTON},
        {0, CeStylus_Down, 2, WM_MBUTTONDOWN, MK_MBUTTON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case needs its own class style, and the class name can't be registered twice, so
        // the whole layer starts afresh.
        ceShutdown();
        CeConfig config;
        ASSERT_TRUE(ceInitialize(config));
        makeWindow(c.classStyle);
        // A move or a lift is tried with the button already held, so press first, elsewhere, and
        // drop that press from the log.
        if (c.action != CeStylus_Down && c.action != CeStylus_DoubleClick) {
            ceHeadlessStylus(0, CeStylus_Down, 1, 1, c.button);
            drain();
            gSeen.clear();
        }
        ceHeadlessStylus(0, c.action, 479, 639, c.button);
        drain();
        ASSERT_EQ(gSeen.size(), 1u);
        EXPECT_EQ(gSeen[0].message, c.message);
        EXPECT_EQ(gSeen[0].wParam, c.held);
        // y is in the high word and x in the low: 639 * 65536 + 479 = 41877983, the last pixel of
        // a 480 by 640 screen.
        EXPECT_EQ(gSeen[0].lParam, static_cast<LPARAM>(639 << 16 | 479));
    }
}

TEST_F(WindowTest, ActivationFocusScreenSizeAndClose)
{
    HWND w = makeWindow();
    drain();
    gSeen.clear();
    ceHeadlessActivate(10, false);
    // Same time as the deactivation but scheduled after it, so the program is already inactive
    // when the key's turn comes.
    ceHeadlessKey(10, VK_UP, true);  // nothing reaches an inactive program
    ceHeadlessActivate(20, true);
    ceHeadlessScreenSize(30, 640, 480);
    ceHeadlessAdvance(30);
    gValidateOnPaint = true;
    drain();
    const std::vector<UINT> expected = {WM_ACTIVATE,         WM_KILLFOCUS,     WM_ACTIVATE, WM_SETFOCUS,
                                        WM_WINDOWPOSCHANGED, WM_SETTINGCHANGE, WM_PAINT};
    EXPECT_EQ(seenMessages(), expected);
    EXPECT_EQ(gSeen[0].wParam, WA_INACTIVE);
    EXPECT_EQ(gSeen[2].wParam, WA_ACTIVE);
    EXPECT_EQ(gSeen[5].wParam, SETTINGCHANGE_RESET);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    gSeen.clear();
    // The clock already stands at 30, so the close is due at once and needs no advance.
    ceHeadlessClose(30);
    const std::vector<UINT> loop = drain();
    EXPECT_EQ(seenMessages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(loop, std::vector<UINT>{WM_QUIT});
    EXPECT_EQ(FindWindowW(u"quorvel", u"quorvel"), nullptr);
}

TEST_F(WindowTest, RegistrationAndCreationFailures)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CALLBACK_record;
    wc.lpszClassName = u"quorvel";
    // The fault covers one call: the first registration fails, the second succeeds, and the third
    // fails because the name is now taken.
    ceInjectFault(CeCall_RegisterClass, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_NE(RegisterClassW(&wc), 0);
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowExW(0, u"nothing", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    ceInjectFault(CeCall_CreateWindow, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(CreateWindowExW(0, u"quorvel", u"quorvel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // Both creations failed, so no window is using the class and it can go.
    EXPECT_TRUE(UnregisterClassW(u"quorvel", nullptr));
    EXPECT_FALSE(UnregisterClassW(u"quorvel", nullptr));
    // Returns without anyone answering it; the text, caption and type are kept for
    // ceHeadlessMessageBox to read by index. MB_OK is 0, so the type is the icon flag alone.
    MessageBoxW(nullptr, u"Error Registering wndClass", u"quorvel", MB_OK | MB_ICONERROR);
    CeMessageBox box;
    ASSERT_TRUE(ceHeadlessMessageBox(0, box));
    EXPECT_EQ(box.myText, u"Error Registering wndClass");
    EXPECT_EQ(box.myCaption, u"quorvel");
    EXPECT_EQ(box.myType, static_cast<UINT>(MB_ICONERROR));
    EXPECT_FALSE(ceHeadlessMessageBox(1, box));
}

TEST_F(WindowTest, ScreenSizeIsASetting)
{
    const std::pair<int32_t, int32_t> sizes[] = {{480, 640}, {640, 480}, {800, 480}};
    for (const auto& size : sizes) {
        // Initializes again with no shutdown in between; each call must take the new size.
        CeConfig config;
        config.myScreenWidth = size.first;
        config.myScreenHeight = size.second;
        ASSERT_TRUE(ceInitialize(config));
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), size.first);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), size.second);
    }
}

// A second process sees the first one's window through the instance lock.
TEST_F(WindowTest, SecondProcessFindsTheFirstWindow)
{
    CeConfig config;
    // Set before the fork, so both processes share the directory through which they find each
    // other.
    config.myInstanceDir = myDir.string();
    ASSERT_TRUE(ceInitialize(config));
    // ready carries the child's 'y' or 'n' once its window exists; done keeps the child, and so
    // its window, alive until the parent has looked.
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"quorvel";
        RegisterClassW(&wc);
        HWND w = CreateWindowExW(0, u"quorvel", u"quorvel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        char c = w != nullptr ? 'y' : 'n';
        // The child leaves through _exit on each path so that it never returns into the test
        // runner it was forked from.
        if (write(ready[1], &c, 1) != 1)
            _exit(2);
        if (read(done[0], &c, 1) != 1)
            _exit(2);
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried to create its window, so the search below can't run too
    // early.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    HWND other = FindWindowW(u"quorvel", u"quorvel");
    EXPECT_NE(other, nullptr);
    EXPECT_TRUE(SetForegroundWindow(other));
    EXPECT_EQ(FindWindowW(u"quorvel", u"another title"), nullptr);
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    // The child must be gone before the last search, which expects to find nothing.
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FindWindowW(u"quorvel", u"quorvel"), nullptr);  // its lock went with the process
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

}  // namespace
