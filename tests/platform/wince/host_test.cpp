// The host headless: start-up and the first tick, keys, stylus, activation, paint and settings
// messages, queue overflow through the window, failed start steps, a second instance, and the
// shutdown order. Time is the substitute's test clock; input is scheduled on it.
#include "host_stub_root.h"

#include "core/runtime/EventMessage.h"
#include "platform/ceapi/ceGx.h"
#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceMsgQueue.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinCEHost.h"
#include "platform/wince/WinCEPlatformServices.h"
#include "platform/wince/WinMain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The value passes through uintptr_t so that it has the width of a pointer before the cast. All
// tests that need a program instance use this one non-null handle.
HINSTANCE programInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)); }

// Gives each test a newly initialised platform and its own recorder. Input and time-based actions
// have to be scheduled before runProgram, because WinMain returns only when the program has ended;
// the test then judges the recorded calls. The platform hooks are plain function pointers without
// a context argument, so the stub root reaches the recorder through the static stubRecorder().
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { start(CeConfig()); }

    // Can be called again inside a test, as the start-failure test does for each of its cases. An
    // ASSERT in here leaves this helper alone, not the calling test, so after a failed
    // ceInitialize the recorder and factories stay unset while the test body may go on.
    void start(const CeConfig& config)
    {
        // SetUp has already started the platform once when a test calls start itself, so the old
        // state goes first. It also takes faults injected earlier out of the way of the next case.
        ceShutdown();
        ASSERT_TRUE(ceInitialize(config));
        stubRecorder() = &myRecorder;
        setGameRootFactory(StubRoot::create);
        setKeyRemapSource(StubRoot::remapSource);
    }

    void TearDown() override
    {
        // The platform ends before the recorder pointer is cleared, so a root destroyed late could
        // still record. The pointer and both hooks are static and outlive the fixture; left set,
        // they would lead the next user to a dead recorder.
        ceShutdown();
        stubRecorder() = nullptr;
        setGameRootFactory(nullptr);
        setKeyRemapSource(nullptr);
    }

    // Runs the program entry; the window is closed at `closeAt` (0: not scheduled).
    int runProgram(DWORD closeAt)
    {
        // With 0 something else must end the program: a quit from the game, as in the quit test,
        // or an entry that returns before its loop, as in the second-instance test.
        if (closeAt != 0) {
            ceHeadlessClose(closeAt);
        }
        // An array rather than a literal, because WinMain takes a pointer to writable characters
        // and a string literal is const.
        WCHAR commandLine[] = u"";
        return WinMain(programInstance(), nullptr, commandLine, SW_SHOW);
    }

    // Events delivered at the pump of time `at`, in order.
    std::vector<uint32_t> idsAt(uint32_t at) const
    {
        // The time compared is that of delivery, not that at which the input was scheduled: a key
        // pressed at 25 is found under 40, the next timer tick. A time without a pump gives an
        // empty list.
        std::vector<uint32_t> ids;
        for (const StubCall& call : myRecorder.events()) {
            if (call.myTime == at) {
                ids.push_back(call.myId);
            }
        }
        return ids;
    }

    // Lives in the fixture because the host deletes its root, and the root's destructor still
    // writes its Destroyed entry here through a reference.
    StubRecorder myRecorder;
};

using Ids = std::vector<uint32_t>;

TEST_F(HostTest, StartArrivesAtTheFirstTickWithTheFirstRepaints)
{
    // Closing at 95 leaves room for the timer ticks at 20, 40, 60 and 80. The close adds a tick of
    // its own at 95, which is why the count below is a minimum.
    ASSERT_EQ(runProgram(95), 0);
    ASSERT_FALSE(myRecorder.myCalls.empty());
    EXPECT_EQ(myRecorder.myCalls.front().myKind, StubCall::Init);
    EXPECT_TRUE(myRecorder.myServicesAtInit);
    // The activation of the new window and its first paint each posted a repaint; everything
    // waited for the first timer message, 20 ms after the loop began.
    EXPECT_EQ(idsAt(20), (Ids{EventId_Repaint, EventId_Start, EventId_Repaint}));
    // The first event of the whole run is at 20, so nothing was delivered between init and the
    // first timer message.
    EXPECT_EQ(myRecorder.events().front().myTime, 20u);
    const std::vector<uint32_t> ticks = myRecorder.tickTimes();
    ASSERT_GE(ticks.size(), 4u);
    EXPECT_EQ(ticks[0], 20u);
    EXPECT_EQ(ticks[1], 40u);
    EXPECT_EQ(ticks[2], 60u);
    EXPECT_EQ(ticks[3], 80u);
}

TEST_F(HostTest, PixelMemoryLiesBelowFourGigabytesWhileTheHostRuns)
{
    ASSERT_EQ(runProgram(45), 0);
    EXPECT_NE(myRecorder.myPixelBlockAtInit, 0u);
    // The shift is made in uintptr_t, since shifting a 32-bit int by 32 is undefined. The address
    // was taken during init and is compared as a number; the block itself was freed there.
    EXPECT_LT(myRecorder.myPixelBlockAtInit, uintptr_t(1) << 32);
    // After the run the ordinary heap serves such blocks again.
    void* block = memAllocBytes(64);
    ASSERT_NE(block, nullptr);
    memFreeBlock(block);
}

TEST_F(HostTest, AfterTheQuitMessageShutdownIsTheLastEventThenOneTick)
{
    // The game asks to quit during the tick at 60; that pump still finishes.
    myRecorder.myOnTick = [] {
        // Quitting in one chosen tick keeps the request from being repeated in the ticks before
        // it, and the last tick, also at 60, merely asks again while the program is already
        // ending.
        if (systemTickCount() == 60) {
            platformServices()->quit(0);
        }
    };
    myRecorder.myOnEvent = [](const StubCall& call) {
        if (call.myId == EventId_KeyDown) {
            // The posted id is not a key-down, so its own delivery does not post another one and
            // the pump comes to an end. The key pressed at 50 sets this off in the pump at 60.
            windowHost()->eventQueue().post(0x1234u, 5, 6);  // posted during delivery
        }
    };
    ceHeadlessKey(50, 0x26, true);
    ASSERT_EQ(runProgram(0), 0);

    const std::vector<StubCall>& calls = myRecorder.myCalls;
    ASSERT_GE(calls.size(), 4u);
    // The checks count back from the end because the start of the list also holds the start-up
    // events. The size check above keeps n - 4 from wrapping round to a huge index.
    const size_t n = calls.size();
    EXPECT_EQ(calls[n - 4].myKind, StubCall::Event);
    EXPECT_EQ(calls[n - 4].myId, EventId_Shutdown);
    EXPECT_EQ(calls[n - 3].myKind, StubCall::Tick);
    EXPECT_EQ(calls[n - 2].myKind, StubCall::Shutdown);
    EXPECT_EQ(calls[n - 1].myKind, StubCall::Destroyed);
    // The services must outlive the root's shutdown, which may still call them, and be gone once
    // the program has returned. The root and the host are gone by then too.
    EXPECT_TRUE(myRecorder.myServicesAtShutdown);
    EXPECT_EQ(platformServices(), nullptr);
    EXPECT_EQ(hostGameRoot(), nullptr);
    EXPECT_EQ(windowHost(), nullptr);

    // The event posted while the key was delivered came in the same pump, before its tick.
    EXPECT_EQ(idsAt(60), (Ids{EventId_KeyDown, 0x1234u, EventId_Shutdown}));
    // The tick at 60 appears twice: the first is the one that asked to quit, the second follows
    // the shutdown event without waiting for another 20 ms.
    EXPECT_EQ(myRecorder.tickTimes(), (std::vector<uint32_t>{20, 40, 60, 60}));
    EXPECT_EQ(ceHeadlessIdleQuits(), 0);  // the quit message ended it, not idleness
}

TEST_F(HostTest, ClosingTheWindowEndsTheLoop)
{
    ASSERT_EQ(runProgram(45), 0);
    EXPECT_EQ(myRecorder.eventsWithId(EventId_Shutdown).size(), 1u);
    EXPECT_EQ(myRecorder.myCalls.back().myKind, StubCall::Destroyed);
    // The last tick at 45 is the one that follows the shutdown event, not a timer tick; the timer
    // would have been due at 60.
    EXPECT_EQ(myRecorder.tickTimes(), (std::vector<uint32_t>{20, 40, 45}));
    const CeGxState gx = ceGxState();
    EXPECT_FALSE(gx.myDisplayOpen);
    EXPECT_FALSE(gx.myInputOpen);
    EXPECT_EQ(gx.myShellInits, 1);
}

TEST_F(HostTest, KeysBecomeKeyDownAndKeyUpWithTheMappedCodes)
{
    struct Case {
        UINT myKey;
        int32_t myCode;  // 0: nothing is posted
    };
    // Several keys may share a code, such as 0x77 and 0x54 with 42, while others keep their own
    // value: 0x74 is 116. The last two entries post nothing at all.
    const Case cases[] = {
        {0x26, 4}, {0x28, 5},   {0x25, 6},    {0x27, 7},  {0x0D, 11}, {0x1B, 12}, {0x70, 15}, {0x71, 16}, {0x72, 2},
        {0x73, 3}, {0x75, 17},  {0x76, 18},   {0x77, 42}, {0x78, 35}, {0x54, 42}, {0x56, 35}, {0x30, 48}, {0x39, 57},
        {0x81, 1}, {0x74, 116}, {0x41, 0x41}, {0x13, 19}, {0x08, 8},  {0x90, 0},  {0x07, 0},
    };
    // Press, auto-repeat and release of each key inside one tick period.
    DWORD at = 30;
    // The first key goes down at 30, repeats at 31 and comes up at 32, so its events arrive
    // together at 40; the next starts at 50 and arrives at 60. This spacing also keeps the event
    // queue far from full.
    for (const Case& c : cases) {
        ceHeadlessKey(at, c.myKey, true);
        ceHeadlessKey(at + 1, c.myKey, true);
        ceHeadlessKey(at + 2, c.myKey, false);
        at += 20;
    }
    ASSERT_EQ(runProgram(at + 10), 0);

    std::vector<StubCall> downs = myRecorder.eventsWithId(EventId_KeyDown);
    std::vector<StubCall> ups = myRecorder.eventsWithId(EventId_KeyUp);
    // Counts the cases that post something and indexes both lists with it, so an unmapped key does
    // not shift the pairs after it.
    size_t next = 0;
    for (const Case& c : cases) {
        if (c.myCode == 0) {
            continue;
        }
        ASSERT_LT(next, downs.size());
        ASSERT_LT(next, ups.size());
        EXPECT_EQ(downs[next].myA, c.myCode) << "key " << c.myKey;
        EXPECT_EQ(ups[next].myA, c.myCode) << "key " << c.myKey;
        EXPECT_EQ(downs[next].myB, 0);
        EXPECT_EQ(downs[next].myTime, ups[next].myTime);
        ++next;
    }
    // Equal counts prove that auto-repeats and unmapped keys posted nothing: a single extra
    // key-down would make the list longer than the number of mapped cases.
    EXPECT_EQ(downs.size(), next);
    EXPECT_EQ(ups.size(), next);
}

TEST_F(HostTest, KeysGoThroughTheRootsRemapAndNumberPadSwitch)
{
    // Filled before the run, since remapSource hands the host pointers to these elements and
    // growing the vector later would leave them dangling. The pair with 0 must win over the
    // built-in table, which would turn 0x26 into 4.
    myRecorder.myRemap = {{0x70, KeyCode_Select}, {0x35, KeyCode_Star}, {0x26, 0}};
    myRecorder.myNumpadDisabled = true;
    ceHeadlessKey(30, 0x70, true);  // F1 remapped to Select
    ceHeadlessKey(31, 0x35, true);  // '5' remapped despite the disabled pad
    ceHeadlessKey(32, 0x36, true);  // '6' silenced
    ceHeadlessKey(33, 0x26, true);  // remapped to 0: nothing
    ceHeadlessKey(34, 0x28, true);  // the table
    ASSERT_EQ(runProgram(55), 0);
    std::vector<int32_t> codes;
    for (const StubCall& call : myRecorder.eventsWithId(EventId_KeyDown)) {
        codes.push_back(call.myA);
    }
    // Five presses leave three codes: the two remapped ones and 0x28 from the table. So the remap
    // is consulted before both the number-pad switch and the table.
    EXPECT_EQ(codes, (std::vector<int32_t>{KeyCode_Select, KeyCode_Star, KeyCode_Down}));
}

TEST_F(HostTest, TheTwentiethEventBeforeAPumpIsDropped)
{
    // Twenty key presses between the ticks at 20 and 40: nineteen fit the queue.
    for (UINT i = 0; i < 20; ++i) {
        // The keys run from 0x41 to 0x54. The first nineteen, up to 0x53, keep their value as
        // code, which lets the check below compare with 0x41 + i; the one that finds the queue
        // full is 0x54.
        ceHeadlessKey(25, 0x41 + i, true);
    }
    ceHeadlessKey(45, 0x5A, true);  // after the pump, posting works again
    ASSERT_EQ(runProgram(65), 0);
    const std::vector<StubCall> downs = myRecorder.eventsWithId(EventId_KeyDown);
    // Twenty arrive out of twenty-one pressed: nineteen at 40 and the late one at 60. The newest
    // event is lost when the queue is full, and those already waiting keep their order.
    ASSERT_EQ(downs.size(), 20u);
    for (int32_t i = 0; i < 19; ++i) {
        EXPECT_EQ(downs[i].myA, 0x41 + i);
        EXPECT_EQ(downs[i].myTime, 40u);
    }
    EXPECT_EQ(downs[19].myA, 0x5A);
    EXPECT_EQ(downs[19].myTime, 60u);
}

struct ScreenCase {
    int32_t myWidth;
    int32_t myHeight;
};

// Repeats a host test for several screen sizes. It replaces SetUp rather than extending it, so the
// platform starts once, with the size already in the configuration.
class HostScreenTest : public HostTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override
    {
        CeConfig config;
        config.myScreenWidth = GetParam().myWidth;
        config.myScreenHeight = GetParam().myHeight;
        start(config);
    }
};

TEST_P(HostScreenTest, StylusAndButtonsPostPackedPositions)
{
    const int32_t w = GetParam().myWidth;
    const int32_t h = GetParam().myHeight;
    // Packs a position as the window messages do, y in the upper 16 bits and x in the lower: (3,
    // 7) gives 7 * 65536 + 3 = 458755. It holds for coordinates that are not negative and fit in
    // 16 bits.
    auto pack = [](int32_t x, int32_t y) { return static_cast<int32_t>((y << 16) | x); };
    ceHeadlessStylus(30, CeStylus_Down, 3, 7);
    ceHeadlessStylus(31, CeStylus_Move, w - 1, h - 1);
    ceHeadlessStylus(32, CeStylus_Up, w - 1, h - 1);
    ceHeadlessStylus(33, CeStylus_DoubleClick, 0, 0);
    // A double click from the stylus has no matching release here, so it adds exactly one event to
    // the expected list.
    ceHeadlessStylus(34, CeStylus_Down, 10, 20, 1);
    ceHeadlessStylus(35, CeStylus_Up, 10, 20, 1);
    ceHeadlessStylus(36, CeStylus_Down, 11, 21, 2);
    ceHeadlessStylus(37, CeStylus_Up, 11, 21, 2);
    // Double clicks as the window system would send them with that style.
    ceHeadlessPost(38, nullptr, WM_LBUTTONDBLCLK, 0, pack(1, 2));
    ceHeadlessPost(38, nullptr, WM_RBUTTONDBLCLK, 0, pack(3, 4));
    ceHeadlessPost(38, nullptr, WM_MBUTTONDBLCLK, 0, pack(w - 1, h - 1));
    int32_t seenWidth = 0;
    int32_t seenHeight = 0;
    myRecorder.myOnTick = [&] {
        seenWidth = windowHost()->screenWidth();
        seenHeight = windowHost()->screenHeight();
    };
    ASSERT_EQ(runProgram(45), 0);
    EXPECT_EQ(seenWidth, w);
    EXPECT_EQ(seenHeight, h);

    struct Expected {
        uint32_t myId;
        int32_t myA;
        int32_t myB;
    };
    // Eleven inputs give ten entries, because the move is checked apart. The middle value is the
    // button, 0, 1 or 2, which differs from the held-button bits that a move reports.
    const Expected expected[] = {
        {EventId_PointerDown, 0, pack(3, 7)},
        {EventId_PointerUp, 0, pack(w - 1, h - 1)},
        // The class has no double-click style: the second click of a pair is a plain press.
        {EventId_PointerDown, 0, pack(0, 0)},
        {EventId_PointerDown, 1, pack(10, 20)},
        {EventId_PointerUp, 1, pack(10, 20)},
        {EventId_PointerDown, 2, pack(11, 21)},
        {EventId_PointerUp, 2, pack(11, 21)},
        {EventId_PointerDoubleClick, 0, pack(1, 2)},
        {EventId_PointerDoubleClick, 1, pack(3, 4)},
        {EventId_PointerDoubleClick, 2, pack(w - 1, h - 1)},
    };
    std::vector<StubCall> pointer;
    for (const StubCall& call : myRecorder.events()) {
        if (call.myId == EventId_PointerDown || call.myId == EventId_PointerUp ||
            call.myId == EventId_PointerDoubleClick) {
            pointer.push_back(call);
        }
    }
    ASSERT_EQ(pointer.size(), std::size(expected));
    for (size_t i = 0; i < pointer.size(); ++i) {
        EXPECT_EQ(pointer[i].myId, expected[i].myId) << i;
        EXPECT_EQ(pointer[i].myA, expected[i].myA) << i;
        EXPECT_EQ(pointer[i].myB, expected[i].myB) << i;
        EXPECT_EQ(pointer[i].myTime, 40u);
    }
    const std::vector<StubCall> moves = myRecorder.eventsWithId(EventId_PointerMove);
    // Asks for at least one move and not for an exact number, as the stylus substitute may cause
    // more than the one scheduled. The first must still carry the far corner, w - 1 and h - 1.
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front().myB, pack(w - 1, h - 1));
    EXPECT_EQ(moves.front().myA & 1, 1);  // the stylus is held while it moves
}

INSTANTIATE_TEST_SUITE_P(Screens, HostScreenTest,
                         ::testing::Values(ScreenCase{480, 640}, ScreenCase{640, 480}, ScreenCase{800, 480}));

TEST_F(HostTest, PointerMoveReportsTheHeldButtons)
{
    struct Case {
        WPARAM myKeys;
        int32_t myButtons;
    };
    // The result has bits of its own: 1, 2 and 4 for left, right and middle, so all three give 7.
    // The bits 0x4 and 0x8 of wParam are no buttons and must give 0, so wParam cannot simply be
    // passed on.
    const Case cases[] = {
        {0, 0},        {MK_LBUTTON, 1}, {MK_RBUTTON, 2}, {MK_MBUTTON, 4}, {MK_LBUTTON | MK_RBUTTON | MK_MBUTTON, 7},
        {0x4 | 0x8, 0}};
    DWORD at = 30;
    for (const Case& c : cases) {
        // One message per millisecond, from 30 to 35, all ahead of the tick at 40. The size check
        // below expects as many events as messages, so moves must not be merged.
        ceHeadlessPost(at++, nullptr, WM_MOUSEMOVE, c.myKeys, (5 << 16) | 9);
    }
    ASSERT_EQ(runProgram(45), 0);
    const std::vector<StubCall> moves = myRecorder.eventsWithId(EventId_PointerMove);
    ASSERT_EQ(moves.size(), std::size(cases));
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].myA, cases[i].myButtons) << i;
        EXPECT_EQ(moves[i].myB, (5 << 16) | 9);
    }
}

TEST_F(HostTest, DeactivationPausesAtOnceAndReactivationResumesAtTheNextTick)
{
    std::vector<bool> timerAtPause;
    myRecorder.myOnEvent = [&](const StubCall& call) {
        if (call.myId == EventId_Pause) {
            // Samples the timer while the pause is being delivered, which shows that the host
            // stops it before pumping and not afterwards.
            timerAtPause.push_back(windowHost()->isTimerRunning());
        }
    };
    ceHeadlessKey(45, 0x26, true);
    ceHeadlessActivate(50, false);  // pumps at once, with the key queued before it
    ceHeadlessActivate(130, true);
    ceHeadlessActivate(155, false);  // and back again before the next tick
    ceHeadlessActivate(157, true);
    ASSERT_EQ(runProgram(190), 0);

    EXPECT_EQ(idsAt(50), (Ids{EventId_KeyDown, EventId_Pause}));
    // Reactivation restarts the full period: active again at 130 means the resume arrives at 130 +
    // 20 = 150, and the one at 157 arrives at 177. Neither keeps to the earlier rhythm of 20, 40,
    // 60.
    EXPECT_EQ(idsAt(150), (Ids{EventId_Resume}));
    EXPECT_EQ(idsAt(155), (Ids{EventId_Pause}));
    EXPECT_EQ(idsAt(177), (Ids{EventId_Resume}));
    EXPECT_EQ(timerAtPause, (std::vector<bool>{false, false}));
    // No ticks while inactive; the deactivation pumps tick once.
    EXPECT_EQ(myRecorder.tickTimes(), (std::vector<uint32_t>{20, 40, 50, 150, 155, 177, 190}));
}

TEST_F(HostTest, RepaintsFromPaintSettingsAndActivation)
{
    // The window is looked up when the call fires, since no host exists while the test is still
    // scheduling. The lambda captures nothing, as it has to convert to a plain function pointer.
    ceHeadlessCall(
        25, [](void*) { InvalidateRect(windowHost()->windowHandle(), nullptr, FALSE); }, nullptr);
    ceHeadlessCall(
        27,
        [](void*) {
            // A second paint before the pump posts nothing more.
            InvalidateRect(windowHost()->windowHandle(), nullptr, FALSE);
        },
        nullptr);
    ceHeadlessPost(45, nullptr, WM_SETTINGCHANGE, 0x1234, 0);
    ceHeadlessScreenSize(65, 640, 480);
    ceHeadlessPost(85, nullptr, WM_ACTIVATE, WA_CLICKACTIVE, 0);  // activation while active
    int32_t widthAfter = 0;
    myRecorder.myOnTick = [&] { widthAfter = windowHost()->screenWidth(); };
    ASSERT_EQ(runProgram(95), 0);

    EXPECT_EQ(idsAt(40), (Ids{EventId_Repaint}));
    EXPECT_EQ(idsAt(60), Ids{});
    const Ids at80 = idsAt(80);
    ASSERT_GE(at80.size(), 3u);
    // Compares just the first three events, whose order matters: the display is reset and the new
    // size announced before the repaint. More may follow them in the same pump.
    EXPECT_EQ(Ids(at80.begin(), at80.begin() + 3),
              (Ids{EventId_DisplayReset, EventId_ScreenSizeChanged, EventId_Repaint}));
    EXPECT_EQ(widthAfter, 640);
    // Activating an active window brings a repaint but no resume. It was posted at 85, after the
    // tick at 80, so it is delivered by the pump that closes the program at 95, ahead of the
    // shutdown event.
    EXPECT_EQ(idsAt(95), (Ids{EventId_Repaint, EventId_Shutdown}));
}

TEST_F(HostTest, AFailedInitStillShutsDownAndReturnsOne)
{
    myRecorder.myInitResult = 1;
    ceHeadlessKey(30, 0x26, true);
    ASSERT_EQ(runProgram(40), 1);
    std::vector<StubCall::Kind> kinds;
    for (const StubCall& call : myRecorder.myCalls) {
        kinds.push_back(call.myKind);
    }
    // The loop never starts: the key scheduled for 30 brings no event, and there is neither a tick
    // nor a shutdown event. Shutdown is still called on the root whose init failed, so it must
    // cope with a half-made state.
    EXPECT_EQ(kinds, (std::vector<StubCall::Kind>{StubCall::Init, StubCall::Shutdown, StubCall::Destroyed}));
    EXPECT_TRUE(myRecorder.myServicesAtShutdown);
    EXPECT_EQ(platformServices(), nullptr);
    EXPECT_FALSE(ceGxState().myDisplayOpen);
}

TEST_F(HostTest, FailedStartStepsReturnOneAfterTheTeardown)
{
    struct Case {
        const char* myName;
        CeCall myFault;  // CeCall_Count: none
        bool myMakeRoot;
        std::vector<StubCall::Kind> myKinds;
    };
    // A failed window or a missing root leaves nothing to record. The display and input cases show
    // that init has already run when these steps fail, so the root has to be shut down and
    // destroyed, though it sees no event or tick.
    const std::vector<Case> cases = {
        {"window", CeCall_CreateWindow, true, {}},
        {"root", CeCall_Count, false, {}},
        {"display", CeCall_GXOpenDisplay, true, {StubCall::Init, StubCall::Shutdown, StubCall::Destroyed}},
        {"input", CeCall_GXOpenInput, true, {StubCall::Init, StubCall::Shutdown, StubCall::Destroyed}},
    };
    for (const Case& c : cases) {
        start(CeConfig());
        // Assigning in place empties the record but keeps its address, so the pointer that start
        // has just stored stays valid. Without this the calls of the previous case would be
        // counted again.
        myRecorder = StubRecorder();
        myRecorder.myMakeRoot = c.myMakeRoot;
        if (c.myFault != CeCall_Count) {
            ceInjectFault(c.myFault, ERROR_GEN_FAILURE, -1);
        }
        EXPECT_EQ(runProgram(40), 1) << c.myName;
        std::vector<StubCall::Kind> kinds;
        for (const StubCall& call : myRecorder.myCalls) {
            kinds.push_back(call.myKind);
        }
        EXPECT_EQ(kinds, c.myKinds) << c.myName;
        const CeGxState gx = ceGxState();
        EXPECT_FALSE(gx.myDisplayOpen) << c.myName;
        EXPECT_FALSE(gx.myInputOpen) << c.myName;
        EXPECT_EQ(platformServices(), nullptr) << c.myName;
        EXPECT_EQ(windowHost(), nullptr) << c.myName;
    }
}

TEST_F(HostTest, AFailedClassRegistrationShowsTheMessageBox)
{
    ceInjectFault(CeCall_RegisterClass, ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(runProgram(40), 1);
    EXPECT_TRUE(myRecorder.myCalls.empty());
    CeMessageBox box;
    // An assertion, because the checks of text and caption below would otherwise read a box that
    // was never filled in.
    ASSERT_TRUE(ceHeadlessMessageBox(0, box));
    EXPECT_EQ(box.myText, u"Error Registering wndClass");
    EXPECT_EQ(box.myCaption, u"quorvel");
    EXPECT_EQ(box.myType, static_cast<UINT>(MB_ICONERROR));
    EXPECT_FALSE(ceHeadlessMessageBox(1, box));
}

// Serves the windows that play the first instance. They must not use the host's own procedure, as
// no host exists for them.
LRESULT plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(HostTest, ASecondInstanceBringsTheFirstForwardAndExitsWithZero)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = plainProc;
    windowClass.lpszClassName = u"quorvel";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND first = CreateWindowExW(0, u"quorvel", u"quorvel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    HWND other = CreateWindowExW(0, u"quorvel", u"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    // The second window shares the class but not the title and is put in front first. The later
    // check can then hold only if the entry has itself brought the right window forward.
    SetForegroundWindow(other);

    EXPECT_EQ(runProgram(0), 0);
    EXPECT_TRUE(myRecorder.myCalls.empty());
    EXPECT_EQ(GetForegroundWindow(), first);
    // Nothing was registered by the second entry: the test's class is still the one.
    EXPECT_EQ(RegisterClassW(&windowClass), 0);
}

TEST_F(HostTest, TheTrampolineFallsBackToTheDefaultProcedureWithoutAHost)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProcTrampoline;
    windowClass.lpszClassName = u"probe";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND window = CreateWindowExW(0, u"probe", u"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, 0x26, 0), 0);
    EXPECT_EQ(hookTrampoline(window, WM_KEYDOWN, 0x26, 0), 0);

    // Creating the host also makes it the current one, which the trampolines look up at each call.
    // The same window therefore now reaches the host without being registered again.
    WinCEHost* host = createWinCEHost(programInstance());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(windowHost(), host);
    EXPECT_TRUE(host->isActive());
    EXPECT_FALSE(host->isTimerRunning());
    EXPECT_EQ(host->screenWidth(), 480);
    EXPECT_EQ(host->screenHeight(), 640);
    // The host handles a key (0 to the system) and posts it; its hook handles nothing.
    EXPECT_EQ(windowProcTrampoline(window, WM_KEYDOWN, 0x73, 0), 0);
    EXPECT_EQ(hookTrampoline(window, WM_KEYDOWN, 0x73, 0), 0);
    // The queue is read directly, since no root is there to receive anything. The key 0x73 must
    // have become KeyCode_End on its way in.
    QueuedEvent event;
    host->eventQueue().at(0, event);
    EXPECT_EQ(event.myId, EventId_KeyDown);
    EXPECT_EQ(event.myA, KeyCode_End);
    // A pump without a root keeps the events for later.
    host->pumpEvents();
    // A count of 1 also shows that the hook posted nothing and that the key sent before the host
    // existed left no trace.
    EXPECT_EQ(host->eventQueue().count(), 1);
    // The test owns this host. Deleting it clears both lookups, so the window that is still open
    // falls back to the default procedure.
    delete host;
    EXPECT_EQ(windowHost(), nullptr);
    EXPECT_EQ(liveWindowHost(), nullptr);
}

TEST_F(HostTest, TheDebugLogWritesLines)
{
    WinCEHost* host = createWinCEHost(programInstance());
    ASSERT_NE(host, nullptr);
    host->writeLog("closed");  // nothing while closed
    ASSERT_TRUE(host->openLog());
    host->writeLog("first");
    // A null line is skipped whole, without even a line break, as the expected text shows.
    host->writeLog(nullptr);
    host->writeLog("second");
    host->closeLog();
    host->closeLog();
    delete host;
    std::ifstream file("quorvel-log.txt", std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // the declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "first\nsecond\n");
    std::remove("quorvel-log.txt");
}

TEST_F(HostTest, TheEngineClockIsTheSystemTickCountWhileRunning)
{
    // The clock is set in milliseconds. The product, 1700000000000, does not fit in 32 bits, hence
    // the 64-bit factor. The 30 ms of the run stay below a second, so the seconds read in the
    // ticks do not change.
    ceHeadlessSetWallClock(int64_t(1700000000) * 1000);
    uint32_t wall = 0;
    myRecorder.myOnTick = [&] { wall = secondsSince1970(); };
    ASSERT_EQ(runProgram(30), 0);
    EXPECT_EQ(wall, 1700000000u);
    EXPECT_EQ(myRecorder.tickTimes(), (std::vector<uint32_t>{20, 30}));
}

TEST_F(HostTest, PowerNotificationsReachTheQueueTheGameReads)
{
    ceHeadlessPower(30, 0x400000u);
    DWORD flagsSeen = 0;
    bool read = false;
    myRecorder.myOnTick = [&] {
        // Reading takes the message out of the queue. Without this guard the closing tick at 45
        // would find the queue empty and set the result back to false.
        if (systemTickCount() != 40) {
            return;
        }
        // The game flow reads the queue without waiting.
        uint8_t buffer[1024] = {};
        DWORD bytes = 0;
        DWORD messageFlags = 0;
        read = ReadMsgQueue(windowHost()->powerQueue(), buffer, sizeof(buffer), &bytes, 0, &messageFlags) != 0;
        if (read && bytes >= 8) {
            // The flags are the second 32-bit word of the message, so at least 8 bytes must have
            // arrived. They are copied because a byte buffer need not be aligned for a DWORD.
            std::memcpy(&flagsSeen, buffer + 4, sizeof(flagsSeen));
        }
    };
    ASSERT_EQ(runProgram(45), 0);
    EXPECT_TRUE(read);
    EXPECT_EQ(flagsSeen, 0x400000u);
}

TEST_F(HostTest, FocusSuspendsAndResumesTheDirectDisplay)
{
    std::vector<bool> suspended;
    // The samples at 30, 70 and 100 lie before, between and after the deactivation at 50 and the
    // activation at 90. Scheduled calls still run at 70, though no ticks come while the window is
    // inactive.
    auto sample = [](void* user) { static_cast<std::vector<bool>*>(user)->push_back(ceGxState().mySuspended); };
    ceHeadlessCall(30, sample, &suspended);
    ceHeadlessActivate(50, false);
    ceHeadlessCall(70, sample, &suspended);
    ceHeadlessActivate(90, true);
    ceHeadlessCall(100, sample, &suspended);
    ASSERT_EQ(runProgram(120), 0);
    EXPECT_EQ(suspended, (std::vector<bool>{false, true, false}));
}

// Which messages the host answers itself and which go on to the default window procedure.
TEST_F(HostTest, HandledMessagesAndThoseLeftToTheDefaultProcedure)
{
    struct Case {
        UINT myMessage;
        WPARAM myWParam;
        LPARAM myLParam;
        bool myHandled;
    };
    // False does not mean ignored: the mouse messages post their events and still go on to the
    // default procedure. Keys are the opposite case, as even an unmapped one counts as handled.
    const Case cases[] = {
        {WM_ACTIVATE, WA_ACTIVE, 0, false},
        {WM_ACTIVATE, WA_INACTIVE, 0, false},
        {WM_SETFOCUS, 0, 0, false},
        {WM_KILLFOCUS, 0, 0, false},
        {WM_PAINT, 0, 0, true},
        {WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0, false},
        {WM_SETTINGCHANGE, 0x1234, 0, false},
        {WM_WINDOWPOSCHANGED, 0, 0, true},
        {WM_KEYDOWN, 0x26, 0, true},
        {WM_KEYDOWN, 0x90, 0, true},                // unmapped
        {WM_KEYDOWN, 0x26, LPARAM(1) << 30, true},  // auto-repeat
        {WM_KEYUP, 0x26, LPARAM(1) << 30, true},
        {WM_TIMER, 1, 0, true},  // timer not running
        {WM_HSCROLL, 0, 0, true},
        {WM_VSCROLL, 0, 0, true},
        {WM_MOUSEMOVE, 0, 0, false},
        {WM_LBUTTONDOWN, 0, 0, false},
        {WM_LBUTTONUP, 0, 0, false},
        {WM_RBUTTONDBLCLK, 0, 0, false},
        {WM_MBUTTONUP, 0, 0, false},
        {WM_CLOSE, 0, 0, false},
        {WM_CHAR, 'a', 0, false},
        {WM_CREATE, 0, 0, false},
        {WM_DESTROY, 0, 0, true},
    };
    WinCEHost* host = createWinCEHost(programInstance());
    ASSERT_NE(host, nullptr);
    for (const Case& c : cases) {
        // One host receives all the messages in table order, so its state carries over from one
        // row to the next, such as the deactivation in the second row.
        EXPECT_EQ(host->windowProc(nullptr, c.myMessage, c.myWParam, c.myLParam), c.myHandled)
            << "message " << c.myMessage << " wParam " << c.myWParam;
    }
    delete host;
}

// Uses no fixture, so neither the platform nor a host has been set up when the services are asked
// to quit.
TEST(PlatformServices, BothCapabilitiesAreAllowedAndQuitWithoutAHostIsHarmless)
{
    PlatformServices* services = createPlatformServices();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->typeId(), TypeId_PlatformServices);
    EXPECT_TRUE(services->allowsSound());
    EXPECT_TRUE(services->allowsVibration());
    services->quit(0);
    delete services;
}

}  // namespace
