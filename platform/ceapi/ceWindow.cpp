// Windows, the message queue, timers and the scheduled input of the headless backend.
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceWindow.h"
#include "platform/ceapi/ceInternal.h"
#include "platform/ceapi/ceText.h"
#include "platform/ceapi/ceTime.h"

namespace ceapi {
// Keeps a small window system in process memory: classes, windows, timers and queues sit in one
// State behind gMutex. Outside input and scripted test events arrive as timed actions through
// enqueueAction; lookOnce carries out those that are due, then looks for posted messages, input,
// quit, paint and timer ticks in that order. GetMessageW repeats lookOnce, waiting in SDL between
// looks or, headless, moving the test clock to the next event. DispatchMessageW passes the result
// to the window procedure, which callProc runs after giving up its own lock. A class has to be
// registered before a window of it can be created.
void (*gScreenSizeHook)(int32_t width, int32_t height) = nullptr;
}

namespace {

using ceapi::Action;

// Lies below 0x10000, where local handles start, so no window of this process has it. findWindow
// does not know it; SetForegroundWindow tests for it before looking the handle up.
constexpr uintptr_t kRemoteWindow = 0xFFF0;  // another process's window, found by its lock
constexpr int64_t QuitSignalLatency = 100;   // ms: the longest a window waits before it looks again
// PostMessageW refuses further messages once the posted queue holds this many.
constexpr size_t kPostedLimit = 10000;
// SetTimer raises shorter periods, 0 included, to this many milliseconds. A period of 0 would make
// a timer due again the moment its tick is taken, and the headless clock would stop advancing.
constexpr UINT kMinimumTimer = 10;

// myName owns the class name; the name and menu pointers inside myClass are nulled on
// registration, because the caller's strings need not outlive the call.
struct ClassEntry {
    std::u16string myName;
    WNDCLASSW myClass;
    ATOM myAtom;
};

// The procedure and class style are copied from the class at creation, so a window goes on working
// after its class is unregistered.
struct Window {
    std::u16string myClass;
    std::u16string myTitle;
    WNDPROC myProc = nullptr;
    UINT myClassStyle = 0;
    DWORD myStyle = 0;
    // Screen coordinates with right and bottom exclusive: the width is right minus left.
    RECT myRect = {0, 0, 0, 0};
    HWND myParent = nullptr;
    bool myVisible = false;
    // One flag for the whole window, with no region behind it. WM_PAINT is made up from it on
    // demand and handing that message out does not clear it.
    bool myInvalid = false;
    // Set before WM_DESTROY is sent. It makes a nested DestroyWindow fail and hides the window
    // from searches while its procedure still runs.
    bool myDestroying = false;
    // What instanceClaim returned for a top-level window; a child keeps -1.
    int myInstanceLock = -1;
};

// Identified by window and id together. Ticks are not queued: lookOnce builds each WM_TIMER from
// this entry.
struct Timer {
    HWND myWindow;
    UINT_PTR myId;
    UINT myPeriod;
    int64_t myDue;  // on the timer clock
    // Latched once the due time has been seen to pass, and cleared when the tick is removed or the
    // timer is set again.
    bool myPending;
    TIMERPROC myProc;
};

// Everything here is read and written under gMutex. It is built on first use and deleted by
// resetWindows, after which handles, atoms and timer ids start over.
struct State {
    std::vector<ClassEntry> myClasses;
    // Atoms stay within 16 bits, which is how isAtom tells them from string pointers.
    ATOM myNextAtom = 0xC000;
    // Ordered by handle, and handles grow, so every walk over the map meets older windows first.
    std::map<uintptr_t, Window> myWindows;
    uintptr_t myNextWindow = 0x10000;
    std::vector<Timer> myTimers;
    UINT_PTR myNextThreadTimer = 0x7000;
    std::deque<MSG> myPosted;
    std::deque<MSG> myInput;
    std::deque<Action> myActions;  // sorted by time, stable
    // Quit is a flag and not a queue entry, which lets lookOnce hold it back until no posted or
    // input message is left to hand out.
    bool myQuit = false;
    int myQuitCode = 0;
    // Kept while the program is inactive, so that setAppActive can give the focus back to the same
    // window.
    HWND myForeground = nullptr;
    bool myAppActive = true;
    // Indexed by virtual key; supplies the previous-state bit of key messages and filters out
    // releases without a press.
    bool myKeyDown[256] = {};
    // The MK_ mask of buttons now held, sent as wParam with each stylus message.
    WPARAM myButtons = 0;
    int32_t myIdleQuits = 0;
    int32_t myFrontRequests = 0;
    std::vector<CeMessageBox> myMessageBoxes;
    // Another program's window that FindWindowW found last.
    ceapi::InstanceHolder myRemoteHolder;
};

// Recursive so that a thread holding it may call functions that lock it again. One unlock gives up
// one level only, so perform frees the mutex for other threads only if its caller holds it once.
std::recursive_mutex gMutex;
State* gState = nullptr;

// Takes no lock itself: the caller must hold gMutex, or two threads could both find the pointer
// null and create a State each.
State& state()
{
    if (gState == nullptr)
        gState = new State();
    return *gState;
}

// Discards all windows without sending WM_DESTROY. The next call to state() begins with an empty
// State.
void resetWindows()
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (gState == nullptr)
        return;
    // The instance locks are given back first, since their numbers are lost with the windows.
    for (auto& entry : gState->myWindows)
        ceapi::instanceRelease(entry.second.myInstanceLock);
    delete gState;
    gState = nullptr;
}
// Defined after gMutex and gState, so it is constructed after them and destroyed before them.
ceapi::ShutdownHook gHook(resetWindows);

// Compares without regard to case. b must be zero-terminated; its end is checked at each step, so
// a shorter b is not read past its terminator. "Game" against "GAMES" matches four characters,
// then fails because b[4] is not 0.
bool sameName(const std::u16string& a, const WCHAR* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == 0 || ceToLower16(a[i]) != ceToLower16(b[i]))
            return false;
    }
    return b[i] == 0;
}

// Follows the Windows convention that a name pointer of at most 0xFFFF carries an atom. Null
// passes this test too, so callers that give null a meaning check for it first.
bool isAtom(LPCWSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

// The pointer leads into a vector: registering or removing a class invalidates it, so use it only
// while the lock is held.
ClassEntry* findClass(LPCWSTR name)
{
    for (ClassEntry& entry : state().myClasses) {
        // An atom is compared as a number and must not be dereferenced.
        if (isAtom(name) ? entry.myAtom == reinterpret_cast<uintptr_t>(name) : sameName(entry.myName, name)) {
            return &entry;
        }
    }
    return nullptr;
}

// Needs the lock. The pointer survives insertion of other windows but not the erasure of its own,
// so look the window up again after any window procedure has run.
Window* findWindow(HWND window)
{
    auto it = state().myWindows.find(reinterpret_cast<uintptr_t>(window));
    return it == state().myWindows.end() ? nullptr : &it->second;
}

uint32_t now() { return GetTickCount(); }

// Whether the clock has come to `at`. The real tick count wraps at 32 bits and is compared across
// the wrap; the headless clock starts at 0 and only the test moves it, so an event however far
// ahead stays ahead.
bool reached(uint32_t at, uint32_t clock)
{
    // With at 0xFFFFFFF0 and clock 0x10, the difference is 0x20, positive as a signed number, so
    // the time has come although the clock is numerically smaller. Headless, the same pair is
    // still ahead.
    return ceapi::isHeadless() ? clock >= at : static_cast<int32_t>(clock - at) >= 0;
}

// Timers keep their due time on the clock they fire by: headless the test clock's milliseconds,
// compared as they stand (see reached); under SDL the monotonic clock's microseconds, so that a period
// counts from the moment it is armed, not from the last whole millisecond, and a tick comes as
// close to its time as the system wakes the thread.
int64_t timerNow() { return ceapi::isHeadless() ? static_cast<int64_t>(now()) : ceapi::monotonicMicroseconds(); }
// A period of 50 ms becomes 50 headless and 50000 under SDL. The value is widened before
// multiplying, since 5000000 ms already makes more microseconds than 32 bits hold.
int64_t timerSpan(UINT milliseconds)
{
    return ceapi::isHeadless() ? static_cast<int64_t>(milliseconds) : static_cast<int64_t>(milliseconds) * 1000;
}
// Milliseconds from the tick count to `at`, negative once it has passed, in the terms of reached.
int64_t millisecondsUntil(uint32_t at, uint32_t clock)
{
    // Under SDL, at 5 with clock 0xFFFFFFFB gives 10 ms: the subtraction wraps and the signed cast
    // keeps the sign of the distance.
    return ceapi::isHeadless() ? int64_t(at) - int64_t(clock) : static_cast<int64_t>(static_cast<int32_t>(at - clock));
}

// Microseconds from the clock to a due time, negative once it has passed.
int64_t timerMicrosecondsUntil(int64_t at, int64_t clock)
{
    // The headless clock counts milliseconds; scaling here lets untilNext compare timers and
    // actions in one unit.
    if (ceapi::isHeadless())
        return (at - clock) * 1000;
    return at - clock;
}

// Copies the procedure under the lock and calls it after release, so it may create, destroy or
// post without blocking other threads. An unknown window or a null procedure gives 0, so callers
// may pass a handle that has died meanwhile.
LRESULT callProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        Window* w = findWindow(window);
        if (w == nullptr)
            return 0;
        proc = w->myProc;
    }
    return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

// Moves the foreground to a window: the old one hears of its loss first, then the new one of its
// gain. Nothing is sent when the window is already in front of an active program.
void activate(HWND window)
{
    HWND previous;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        previous = state().myForeground;
        if (previous == window && state().myAppActive)
            return;
        // Recorded before any message goes out, so a handler that calls GetForegroundWindow sees
        // the new window, and a nested activate for it returns at once.
        state().myForeground = window;
        state().myAppActive = true;
    }
    if (previous != nullptr && previous != window && IsWindow(previous)) {
        callProc(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
        callProc(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    callProc(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    callProc(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

// Moves the focus between this program and others while myForeground stays as it is. Without a
// foreground window, or without a change, nothing is recorded or sent.
void setAppActive(bool active)
{
    HWND window;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        window = state().myForeground;
        if (state().myAppActive == active || window == nullptr)
            return;
        state().myAppActive = active;
        // Keys held while the focus leaves are released silently, as the system forgets them.
        if (!active) {
            // Key actions are ignored while inactive, so a release in that time would be missed. A
            // key left marked as down would then make its next press look like a repeat.
            for (bool& down : state().myKeyDown)
                down = false;
            state().myButtons = 0;
        }
    }
    if (active) {
        callProc(window, WM_ACTIVATE, WA_ACTIVE, 0);
        callProc(window, WM_SETFOCUS, 0, 0);
    } else {
        callProc(window, WM_ACTIVATE, WA_INACTIVE, 0);
        callProc(window, WM_KILLFOCUS, 0, 0);
    }
}

// Call with the lock held. It returns handles and not pointers, so the list can still be used
// after a window procedure has destroyed one of them.
std::vector<HWND> topLevelWindows()
{
    std::vector<HWND> out;
    for (const auto& entry : state().myWindows) {
        if (entry.second.myParent == nullptr && !entry.second.myDestroying) {
            out.push_back(reinterpret_cast<HWND>(entry.first));
        }
    }
    return out;
}

// Turns one action into input messages or carries it out. Called with the lock held; releases
// it around window procedures.
void perform(const Action& action, std::unique_lock<std::recursive_mutex>& lock)
{
    State& s = state();
    // An action without a window goes to whichever window is in front when it is carried out, not
    // when it was scheduled.
    HWND target = action.myWindow != nullptr ? action.myWindow : s.myForeground;
    // Messages bear the scheduled time, even if the loop gets to the action later.
    const DWORD time = action.myAt;
    switch (action.myKind) {
    case ceapi::Action_Message:
        // Goes to the input queue, so messages from PostMessageW are handed out before it. Unlike
        // keys and stylus, it is delivered while the program is inactive.
        if (target != nullptr)
            s.myInput.push_back(MSG{target, action.myMessage, action.myWParam, action.myLParam, time, {0, 0}});
        break;
    case ceapi::Action_Key: {
        const UINT vk = static_cast<UINT>(action.myWParam) & 0xFF;
        const bool down = action.myLParam != 0;
        if (target == nullptr || !s.myAppActive)
            break;
        const bool wasDown = s.myKeyDown[vk];
        // A release whose press is not on record is dropped, for instance after a focus loss
        // cleared the key table.
        if (!down && !wasDown)
            break;
        s.myKeyDown[vk] = down;
        // Repeat count 1; bit 30 the previous state; bit 31 set for a release.
        LPARAM bits = 1;
        // A first press gives 1, a repeated press 0x40000001 and a release 0xC0000001; a release
        // that gets this far has its previous-state bit set.
        if (wasDown)
            bits |= LPARAM(1) << 30;
        if (!down)
            bits |= LPARAM(1) << 31;
        s.myInput.push_back(MSG{target, down ? WM_KEYDOWN : WM_KEYUP, vk, bits, time, {0, 0}});
        break;
    }
    case ceapi::Action_Stylus: {
        if (target == nullptr || !s.myAppActive)
            break;
        // The low byte of wParam is the kind and the next byte the button, as ceHeadlessStylus
        // packs them.
        const int kind = static_cast<int>(action.myWParam & 0xFF);
        const int button = static_cast<int>(action.myWParam >> 8 & 0xFF);
        // The cast to 16 bits restores the sign: 0xFFFB becomes -5, a point left of the screen.
        const int32_t x = static_cast<int16_t>(action.myLParam & 0xFFFF);
        const int32_t y = static_cast<int16_t>(action.myLParam >> 16 & 0xFFFF);
        Window* w = findWindow(target);
        if (w == nullptr)
            break;
        // lParam is relative to the window, while the message's own point stays in screen
        // coordinates. The screen point (120, 50) in a window at (100, 40) gives x 20 and y 10,
        // packed as 0x000A0014.
        const LPARAM position = static_cast<LPARAM>((static_cast<uint32_t>(y - w->myRect.top) & 0xFFFF) << 16 |
                                                    (static_cast<uint32_t>(x - w->myRect.left) & 0xFFFF));
        // For each button Windows numbers the release one above the press and the double click two
        // above, which is why the code below adds 1 or 2.
        static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static const WPARAM kMask[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
        // A button number outside 0 to 2 counts as the left button.
        const int b = button >= 0 && button < 3 ? button : 0;
        UINT message = WM_MOUSEMOVE;
        // The mask changes before the message is built: a press includes its own button and a
        // release leaves it out. Pressing the right button while the left is held sends both bits.
        if (kind == CeStylus_Down) {
            s.myButtons |= kMask[b];
            message = kDown[b];
        } else if (kind == CeStylus_Up) {
            s.myButtons &= ~kMask[b];
            message = kDown[b] + 1;
        } else if (kind == CeStylus_DoubleClick) {
            s.myButtons |= kMask[b];
            // Without CS_DBLCLKS the second click of a pair is an ordinary press.
            message = (w->myClassStyle & CS_DBLCLKS) ? kDown[b] + 2 : kDown[b];
        }
        s.myInput.push_back(MSG{target, message, s.myButtons, position, time, {x, y}});
        break;
    }
    case ceapi::Action_Activate:
        // setAppActive calls window procedures, so the lock must be given up first.
        lock.unlock();
        setAppActive(action.myWParam != 0);
        lock.lock();
        break;
    case ceapi::Action_Close:
        if (target == nullptr)
            break;
        lock.unlock();
        // Sent directly, not queued: the procedure has handled the close before lookOnce goes on
        // to the queues.
        SendMessageW(target, WM_CLOSE, 0, 0);
        lock.lock();
        break;
    case ceapi::Action_ScreenSize: {
        // Full-screen windows follow the screen (WM_WINDOWPOSCHANGED), then every top-level
        // window hears of the new settings.
        const int32_t width = static_cast<int32_t>(action.myWParam);
        const int32_t height = static_cast<int32_t>(action.myLParam);
        const CeConfig& config = ceConfig();
        std::vector<std::pair<HWND, WINDOWPOS>> resized;
        // Full screen is judged against the old screen size, so this loop has to run before
        // setScreenSize. The handles were collected under this same lock, so each lookup succeeds.
        for (HWND handle : topLevelWindows()) {
            Window* w = findWindow(handle);
            if (w->myRect.left == 0 && w->myRect.top == 0 && w->myRect.right == config.myScreenWidth &&
                w->myRect.bottom == config.myScreenHeight) {
                w->myRect.right = width;
                w->myRect.bottom = height;
                w->myInvalid = true;
                // The WINDOWPOS lives in the vector until its message is sent, because lParam
                // carries its address.
                resized.push_back({handle, WINDOWPOS{handle, nullptr, 0, 0, width, height, 0}});
            }
        }
        // Listed while the lock is held, since the sends below run without it. A window destroyed
        // by an earlier handler gets nothing, as callProc ignores unknown handles.
        const std::vector<HWND> windows = topLevelWindows();
        lock.unlock();
        ceapi::setScreenSize(width, height);
        if (!ceapi::isHeadless() && !resized.empty())
            ceapi::sdlShowWindow(width, height, nullptr);
        for (auto& r : resized)
            SendMessageW(r.first, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&r.second));
        for (HWND w : windows)
            SendMessageW(w, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
        lock.lock();
        break;
    }
    case ceapi::Action_Power:
        lock.unlock();
        ceapi::powerBroadcast(static_cast<DWORD>(action.myWParam));
        lock.lock();
        break;
    case ceapi::Action_Call:
        // The function runs without this lock level, so other threads can use the window calls
        // meanwhile; the action was already copied and popped by lookOnce.
        lock.unlock();
        if (action.myCall != nullptr)
            action.myCall(action.myUser);
        lock.lock();
        break;
    }
}

// A null window accepts messages for every window, and a range of 0 to 0 accepts every message
// number.
bool matches(const MSG& m, HWND window, UINT low, UINT high)
{
    if (window != nullptr && m.hwnd != window)
        return false;
    if (low == 0 && high == 0)
        return true;
    return m.message >= low && m.message <= high;
}

// Finds the oldest match and leaves the messages it skips in place, in order. A peek copies
// without erasing.
bool takeFrom(std::deque<MSG>& queue, MSG* out, HWND window, UINT low, UINT high, bool remove)
{
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (matches(*it, window, low, high)) {
            *out = *it;
            if (remove)
                queue.erase(it);
            return true;
        }
    }
    return false;
}

// One look at everything that is ready, in Windows' order. Returns true with *out filled.
bool lookOnce(MSG* out, HWND window, UINT low, UINT high, bool remove, std::unique_lock<std::recursive_mutex>& lock)
{
    State& s = state();
    // A second program asked this one to the front: the window comes up and gains the focus.
    if (ceapi::programFrontRequested()) {
        // Counted for ceHeadlessFrontRequests, which lets a test see the request without a real
        // window.
        ++s.myFrontRequests;
        if (!ceapi::isHeadless())
            ceapi::sdlRaiseWindow();
        // Stamped with the current time and put at the front, so the loop below carries it out in
        // this same look.
        Action front;
        front.myAt = now();
        front.myKind = ceapi::Action_Activate;
        front.myWParam = 1;
        s.myActions.push_front(front);
    }
    // A signal to quit closes the top-level window, as the user closing it does.
    if (ceapi::quitSignalled()) {
        Action close;
        close.myAt = now();
        close.myKind = ceapi::Action_Close;
        // Picks the oldest top-level window that is not being destroyed.
        for (const auto& entry : s.myWindows)
            if (entry.second.myParent == nullptr && !entry.second.myDestroying && close.myWindow == nullptr)
                close.myWindow = reinterpret_cast<HWND>(entry.first);
        s.myActions.push_front(close);
    }
    // Due actions first become input (or happen).
    while (!s.myActions.empty() && reached(s.myActions.front().myAt, now())) {
        // Copied and popped before perform, which may release the lock: a handler can run its own
        // message loop or schedule more, and must not meet this action again.
        const Action action = s.myActions.front();
        s.myActions.pop_front();
        perform(action, lock);
    }
    // Posted messages go first, so the WM_CHAR that TranslateMessage posts arrives before the next
    // key already waiting in the input queue.
    if (takeFrom(s.myPosted, out, window, low, high, remove))
        return true;
    if (takeFrom(s.myInput, out, window, low, high, remove))
        return true;
    // Quit passes only when no message range is given; the window filter is not consulted.
    if (s.myQuit && (low == 0 && high == 0)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.myQuitCode), 0, now(), {0, 0}};
        // A peek leaves the flag up, so quit is reported again until it is removed.
        if (remove)
            s.myQuit = false;
        return true;
    }
    // Paint ignores the remove flag: the window stays invalid until ValidateRect clears it. A
    // procedure that does not validate gets WM_PAINT again on every look, ahead of any timer.
    for (const auto& entry : s.myWindows) {
        const HWND handle = reinterpret_cast<HWND>(entry.first);
        const MSG paint{handle, WM_PAINT, 0, 0, now(), {0, 0}};
        if (entry.second.myVisible && entry.second.myInvalid && matches(paint, window, low, high)) {
            *out = paint;
            return true;
        }
    }
    // Read once, so all timers in this pass are judged at the same instant.
    const int64_t clock = timerNow();
    for (Timer& t : s.myTimers) {
        // The flag is set even if the filter rejects the tick, which then waits for a call that
        // accepts it.
        if (!t.myPending && timerMicrosecondsUntil(t.myDue, clock) <= 0)
            t.myPending = true;
        // The timer procedure travels in lParam, where DispatchMessageW looks for it.
        const MSG tick{t.myWindow, WM_TIMER, t.myId, reinterpret_cast<LPARAM>(t.myProc), now(), {0, 0}};
        if (t.myPending && matches(tick, window, low, high)) {
            *out = tick;
            if (remove) {
                t.myPending = false;
                // The next period counts from when the tick is taken, so missed ticks merge. A 10
                // ms timer due at 100 and taken at 135 gives one tick and is next due at 145.
                t.myDue = clock + timerSpan(t.myPeriod);
            }
            return true;
        }
    }
    return false;
}

// Microseconds until the next timer or scheduled action, or -1 when there is none.
int64_t untilNext()
{
    State& s = state();
    int64_t best = -1;
    auto consider = [&](int64_t wait) {
        // Overdue counts as 0, which keeps negative values free to mean that nothing is scheduled.
        if (wait < 0)
            wait = 0;
        if (best < 0 || wait < best)
            best = wait;
    };
    const int64_t clock = timerNow();
    for (const Timer& t : s.myTimers)
        consider(timerMicrosecondsUntil(t.myDue, clock));
    // The actions are sorted by time, so only the first one matters.
    if (!s.myActions.empty())
        consider(millisecondsUntil(s.myActions.front().myAt, now()) * 1000);
    return best;
}

// Takes no low word: it returns the fallback for CW_USEDEFAULT and otherwise the value unchanged.
int32_t lowWord(int value, int fallback) { return value == CW_USEDEFAULT ? fallback : value; }

}  // namespace

namespace ceapi {

// Inserts by time, walking back from the end, and places an action after others of the same time.
// Adding 20 to 10, 20, 20, 30 puts it just before 30, so events scheduled for one moment happen in
// the order they were added.
void enqueueAction(const Action& action, bool wake)
{
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        std::deque<Action>& actions = state().myActions;
        auto it = actions.end();
        while (it != actions.begin() && !reached((it - 1)->myAt, action.myAt))
            --it;
        actions.insert(it, action);
    }
    // Done after the lock is released, so the woken loop can take it at once. A headless loop does
    // not sleep in SDL and needs no wake.
    if (wake && !isHeadless())
        sdlWake();
}

}  // namespace ceapi

// Names are unique without regard to case. An atom or an empty string is refused as a name;
// success returns the new atom, which can stand in for the name in CreateWindowExW.
ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || isAtom(windowClass->lpszClassName) ||
        windowClass->lpszClassName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A hit makes the call fail before anything has changed. The other functions that ask faultHit
    // do so at the same stage.
    if (ceapi::faultHit(CeCall_RegisterClass))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (findClass(windowClass->lpszClassName) != nullptr) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ClassEntry entry;
    entry.myName = windowClass->lpszClassName;
    entry.myClass = *windowClass;
    entry.myClass.lpszClassName = nullptr;
    entry.myClass.lpszMenuName = nullptr;
    entry.myAtom = state().myNextAtom++;
    state().myClasses.push_back(entry);
    return entry.myAtom;
}

// Accepts a name or an atom. Windows of the class may still exist and keep their own copy of the
// procedure.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    (void)instance;
    if (ceapi::faultHit(CeCall_UnregisterClass))
        return FALSE;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    ClassEntry* entry = className != nullptr ? findClass(className) : nullptr;
    if (entry == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    std::vector<ClassEntry>& classes = state().myClasses;
    // The pointer from findClass is turned back into an index to get the iterator that erase
    // needs.
    classes.erase(classes.begin() + (entry - classes.data()));
    return TRUE;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    (void)instance;
    // Resources are not kept; any request gets a stand-in that RegisterClassW accepts.
    return reinterpret_cast<HICON>(0x100 + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) { return LoadIconW(instance, name); }

// Searches this process first, then asks whether another one holds the lock for this class and
// title. A null class or title matches anything locally; class names ignore case, titles must
// match exactly, and a class given as an atom finds nothing.
HWND FindWindowW(LPCWSTR className, LPCWSTR title)
{
    if (ceapi::faultHit(CeCall_FindWindow))
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        for (const auto& entry : state().myWindows) {
            const Window& w = entry.second;
            if (w.myParent != nullptr || w.myDestroying)
                continue;
            if (className != nullptr && (isAtom(className) || !sameName(w.myClass, className)))
                continue;
            if (title != nullptr && w.myTitle != title)
                continue;
            return reinterpret_cast<HWND>(entry.first);
        }
    }
    ceapi::InstanceHolder holder;
    // The lock is looked up by class and title together, so a search with either one missing stays
    // local.
    if (className != nullptr && title != nullptr && !isAtom(className) &&
        ceapi::instanceHeldElsewhere(className, title, &holder)) {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        // There is one slot, so a later find replaces the holder that SetForegroundWindow will
        // address.
        state().myRemoteHolder = holder;
        return reinterpret_cast<HWND>(kRemoteWindow);
    }
    return nullptr;
}

// Enters the window in the map, sends WM_CREATE, then shows it if the style asks for that. The
// position defaults to 0, 0 and the size to the screen.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    (void)exStyle;
    (void)menu;
    (void)instance;
    (void)parameter;
    if (className == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (ceapi::faultHit(CeCall_CreateWindow))
        return nullptr;
    HWND handle;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        ClassEntry* entry = findClass(className);
        if (entry == nullptr) {
            SetLastError(1407);  // no such window class
            return nullptr;
        }
        if (parent != nullptr && findWindow(parent) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        const CeConfig& config = ceConfig();
        Window w;
        w.myClass = entry->myName;
        w.myTitle = title != nullptr ? title : u"";
        w.myProc = entry->myClass.lpfnWndProc;
        w.myClassStyle = entry->myClass.style;
        w.myStyle = style;
        w.myParent = parent;
        w.myRect.left = lowWord(x, 0);
        w.myRect.top = lowWord(y, 0);
        // The edge is left plus width: x 10 with width 100 gives right 110.
        w.myRect.right = w.myRect.left + lowWord(width, config.myScreenWidth);
        w.myRect.bottom = w.myRect.top + lowWord(height, config.myScreenHeight);
        // Claimed by top-level windows only; this is the lock by which another process finds the
        // window.
        if (parent == nullptr)
            w.myInstanceLock = ceapi::instanceClaim(w.myClass, w.myTitle);
        handle = reinterpret_cast<HWND>(state().myNextWindow);
        state().myNextWindow += 0x10;
        state().myWindows[reinterpret_cast<uintptr_t>(handle)] = w;
    }
    // The window is already in the map, so its procedure can use the handle during WM_CREATE. An
    // answer of -1 cancels creation, and DestroyWindow then sends WM_DESTROY and gives the lock
    // back.
    if (callProc(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return handle;
}

// Returns whether the window was visible before, not whether the call worked.
BOOL ShowWindow(HWND window, int command)
{
    bool wasVisible;
    bool topLevel;
    WINDOWPOS position = {};
    if (ceapi::faultHit(CeCall_ShowWindow))
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        Window* w = findWindow(window);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = w->myVisible;
        topLevel = w->myParent == nullptr;
        w->myVisible = command != SW_HIDE;
        // Showing a window that is already visible still marks it for painting, though no message
        // is sent below.
        if (w->myVisible)
            w->myInvalid = true;
        // Copied under the lock, because the Window may be gone once procedures have run.
        position = WINDOWPOS{window,
                             nullptr,
                             static_cast<int>(w->myRect.left),
                             static_cast<int>(w->myRect.top),
                             static_cast<int>(w->myRect.right - w->myRect.left),
                             static_cast<int>(w->myRect.bottom - w->myRect.top),
                             0};
        if (!ceapi::isHeadless() && topLevel) {
            if (command != SW_HIDE) {
                ceapi::sdlShowWindow(position.cx, position.cy, &w->myTitle);
            } else {
                ceapi::sdlHideWindow();
            }
        }
    }
    // Messages are sent only if the visibility really changed.
    if (wasVisible == (command != SW_HIDE))
        return wasVisible ? TRUE : FALSE;
    callProc(window, WM_SHOWWINDOW, command != SW_HIDE ? TRUE : FALSE, 0);
    // Activation falls between WM_SHOWWINDOW and WM_WINDOWPOSCHANGED, so a new top-level window
    // has the focus before it hears of its position.
    if (command != SW_HIDE && topLevel)
        activate(window);
    callProc(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    return wasVisible ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window)
{
    if (ceapi::faultHit(CeCall_SetForegroundWindow))
        return FALSE;
    // Must come before the findWindow check, which would reject this handle as invalid.
    if (reinterpret_cast<uintptr_t>(window) == kRemoteWindow) {
        // The window belongs to another program, asked over its application directory; the user
        // who started this one is told, since this program ends without a window of its own.
        ceapi::InstanceHolder holder;
        {
            std::lock_guard<std::recursive_mutex> lock(gMutex);
            holder = state().myRemoteHolder;
        }
        // An empty directory leaves nobody to ask, and the message then says so. The call returns
        // TRUE either way.
        const bool fronted = !holder.myDirectory.empty() && ceapi::programFrontRequest(holder.myDirectory);
        std::fprintf(stderr,
                     "quorvel: the game is already open%s%s (window lock %s); %s; to run another copy, give it its "
                     "own QUORVEL_INSTANCE_DIR\n",
                     holder.myDirectory.empty() ? "" : " over ", holder.myDirectory.c_str(), holder.myLockPath.c_str(),
                     fronted ? "it was asked to the front" : "it could not be asked to the front");
        return TRUE;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        if (findWindow(window) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    activate(window);
    return TRUE;
}

// Returns null while the program is inactive, although the window that will regain the focus is
// remembered.
HWND GetForegroundWindow()
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return state().myAppActive ? state().myForeground : nullptr;
}

// Works in two steps around WM_DESTROY: first the window is marked, hidden and stripped of its
// timers; afterwards its lock, map entry and queued messages go.
BOOL DestroyWindow(HWND window)
{
    if (ceapi::faultHit(CeCall_DestroyWindow))
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        Window* w = findWindow(window);
        if (w == nullptr || w->myDestroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        w->myDestroying = true;
        w->myVisible = false;
        if (w->myParent == nullptr && !ceapi::isHeadless())
            ceapi::sdlHideWindow();
        std::vector<Timer>& timers = state().myTimers;
        // Runs backwards so that an erase does not shift entries still to be visited.
        for (size_t i = timers.size(); i-- > 0;) {
            if (timers[i].myWindow == window)
                timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // The window is still in the map, otherwise callProc would not find its procedure.
    callProc(window, WM_DESTROY, 0, 0);
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Looked up afresh, since the lock was free while the procedure ran and the earlier pointer
    // may no longer hold.
    Window* w = findWindow(window);
    if (w != nullptr) {
        ceapi::instanceRelease(w->myInstanceLock);
        state().myWindows.erase(reinterpret_cast<uintptr_t>(window));
    }
    if (state().myForeground == window)
        state().myForeground = nullptr;
    // Removes messages still waiting for this window; those posted with a null window stay.
    auto drop = [window](std::deque<MSG>& queue) {
        for (size_t i = queue.size(); i-- > 0;) {
            if (queue[i].hwnd == window)
                queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        }
    };
    drop(state().myPosted);
    drop(state().myInput);
    return TRUE;
}

// Still true while the window handles WM_DESTROY, as the entry is erased afterwards.
BOOL IsWindow(HWND window)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return findWindow(window) != nullptr ? TRUE : FALSE;
}

// Closing destroys the window and painting validates it. Without the latter, a window that leaves
// WM_PAINT to this function would be asked to paint endlessly.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    } else if (message == WM_PAINT) {
        ValidateRect(window, nullptr);
    }
    return 0;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    if (ceapi::faultHit(CeCall_ValidateRect))
        return FALSE;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    Window* w = findWindow(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The invalid region is kept whole: only a rectangle covering the client area validates it.
    const LONG width = w->myRect.right - w->myRect.left;
    const LONG height = w->myRect.bottom - w->myRect.top;
    // The rectangle is relative to the window. For one of 240 by 320, (0, 0, 240, 320) clears the
    // flag, while (0, 0, 240, 160) leaves all of it invalid.
    if (rect == nullptr || (rect->left <= 0 && rect->top <= 0 && rect->right >= width && rect->bottom >= height)) {
        w->myInvalid = false;
    }
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    (void)erase;
    if (ceapi::faultHit(CeCall_InvalidateRect))
        return FALSE;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    Window* w = findWindow(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Any rectangle with an area invalidates the whole window; an empty one changes nothing, yet
    // the call succeeds.
    if (rect == nullptr || (rect->right > rect->left && rect->bottom > rect->top))
        w->myInvalid = true;
    return TRUE;
}

// Calls the procedure directly with WM_PAINT, ahead of anything queued, and only if the window is
// visible and invalid.
BOOL UpdateWindow(HWND window)
{
    bool paint;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        Window* w = findWindow(window);
        if (w == nullptr)
            return FALSE;
        paint = w->myVisible && w->myInvalid;
    }
    if (paint)
        callProc(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    if (ceapi::faultHit(CeCall_GetWindowRect))
        return FALSE;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    Window* w = findWindow(window);
    if (w == nullptr || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->myRect;
    return TRUE;
}

// The client area is as large as the window itself, with no border taken off; only the origin
// moves to 0, 0.
BOOL GetClientRect(HWND window, RECT* rect)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    Window* w = findWindow(window);
    if (w == nullptr || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, w->myRect.right - w->myRect.left, w->myRect.bottom - w->myRect.top};
    return TRUE;
}

// Takes one look and returns. Headless, it does not advance the test clock, so a loop that only
// peeks must get its time from elsewhere.
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A zero wait gives SDL its turn without blocking, before the lock is taken.
    if (!ceapi::isHeadless())
        ceapi::sdlWait(0);
    std::unique_lock<std::recursive_mutex> lock(gMutex);
    return lookOnce(message, window, filterMin, filterMax, (remove & PM_REMOVE) != 0, lock) ? TRUE : FALSE;
}

// Returns -1 on error, 0 for WM_QUIT and 1 otherwise, so a loop that only tests for nonzero would
// treat an error as a message.
BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (ceapi::faultHit(CeCall_GetMessage))
        return -1;
    const bool headless = ceapi::isHeadless();
    std::unique_lock<std::recursive_mutex> lock(gMutex);
    if (window != nullptr && findWindow(window) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        if (lookOnce(message, window, filterMin, filterMax, true, lock)) {
            return message->message == WM_QUIT ? FALSE : TRUE;
        }
        const int64_t wait = untilNext();
        if (headless) {
            // No timer and no action is left, and headless nothing else would wake the loop. The
            // count lets a test tell this ending from a real quit.
            if (wait < 0) {
                // Nothing can ever arrive: end the loop rather than hang the test.
                ++state().myIdleQuits;
                state().myQuit = true;
                state().myQuitCode = 0;
            } else {
                // Jumps straight to the next event, rounding up so that the clock does not stop
                // short of it: 5000 microseconds advance it by 5 ms.
                ceHeadlessAdvance(static_cast<DWORD>((wait + 999) / 1000));
            }
            continue;
        }
        // The wait is bounded so that a signal to quit is seen while nothing else happens.
        lock.unlock();
        if (wait < 0) {
            ceapi::sdlWait(static_cast<int32_t>(QuitSignalLatency));
        } else if (wait >= 2000) {
            // SDL waits in whole milliseconds and may wake late: it is asked to wake at least a
            // millisecond early, and the rest is slept to the microsecond below.
            const int64_t ms = (wait - 1000) / 1000;
            // A wait of 50000 microseconds asks SDL for 49 ms, and one of 500000 is cut from 499
            // to 100. The loop then looks again and works out what is left.
            ceapi::sdlWait(static_cast<int32_t>(ms > QuitSignalLatency ? QuitSignalLatency : ms));
        } else {
            // Under 2 ms the thread sleeps to the due time itself; the zero wait after it gives
            // SDL its turn.
            ceapi::sleepUntilMicroseconds(ceapi::monotonicMicroseconds() + wait);
            ceapi::sdlWait(0);
        }
        lock.lock();
    }
}

// Posts a WM_CHAR for digits, letters and a few control keys, and returns FALSE for others. The
// key message itself is left as it is.
BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr || message->message != WM_KEYDOWN)
        return FALSE;
    const UINT vk = static_cast<UINT>(message->wParam);
    WPARAM character = 0;
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK ||
        vk == VK_TAB) {
        character = vk;
    } else if (vk >= 'A' && vk <= 'Z') {
        // Letter keys have the codes of capitals, so 0x41 becomes 0x61, a small a. The shift key
        // is not consulted.
        character = vk + ('a' - 'A');
    }
    if (character == 0)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    state().myPosted.push_back(MSG{message->hwnd, WM_CHAR, character, message->lParam, now(), {0, 0}});
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (message == nullptr)
        return 0;
    // A timer with its own procedure bypasses the window procedure, which is also how a timer
    // without a window gets its tick delivered.
    if (message->message == WM_TIMER && message->lParam != 0) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, now());
        return 0;
    }
    if (message->hwnd == nullptr)
        return 0;
    return callProc(message->hwnd, message->message, message->wParam, message->lParam);
}

// A null window is allowed: GetMessageW hands such a message out, but DispatchMessageW has no
// procedure for it, so the loop has to handle it itself.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ceapi::faultHit(CeCall_PostMessage))
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        if (window != nullptr && findWindow(window) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (state().myPosted.size() >= kPostedLimit) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        state().myPosted.push_back(MSG{window, message, wParam, lParam, now(), {0, 0}});
    }
    // The lock is released by now, so the loop woken from its wait can read the queue straight
    // away.
    if (!ceapi::isHeadless())
        ceapi::sdlWake();
    return TRUE;
}

// Runs the procedure on the calling thread and returns its result; the queues are not involved.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return callProc(window, message, wParam, lParam);
}

// Only raises the flag, so messages already waiting are still delivered first. A second call
// before that replaces the exit code.
void PostQuitMessage(int exitCode)
{
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        state().myQuit = true;
        state().myQuitCode = exitCode;
    }
    if (!ceapi::isHeadless())
        ceapi::sdlWake();
}

// Setting a timer with the same window and id re-arms the existing one: it restarts the period,
// drops a pending tick and replaces the procedure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC function)
{
    if (ceapi::faultHit(CeCall_SetTimer))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (window != nullptr && findWindow(window) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const UINT period = elapse < kMinimumTimer ? kMinimumTimer : elapse;
    // Without a window the requested id is ignored and a fresh one handed out; the caller needs
    // the returned value for KillTimer.
    if (window == nullptr)
        id = state().myNextThreadTimer++;
    for (Timer& t : state().myTimers) {
        if (t.myWindow == window && t.myId == id) {
            t.myPeriod = period;
            t.myDue = timerNow() + timerSpan(period);
            t.myPending = false;
            t.myProc = function;
            // Zero means failure to the caller, so a timer with id 0 is reported as 1, while the
            // entry itself keeps 0.
            return id != 0 ? id : 1;
        }
    }
    state().myTimers.push_back(Timer{window, id, period, timerNow() + timerSpan(period), false, function});
    return id != 0 ? id : 1;
}

// A tick that is due but not yet taken disappears with its entry, since ticks exist only as the
// pending flag.
BOOL KillTimer(HWND window, UINT_PTR id)
{
    if (ceapi::faultHit(CeCall_KillTimer))
        return FALSE;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    std::vector<Timer>& timers = state().myTimers;
    for (size_t i = 0; i < timers.size(); ++i) {
        if (timers[i].myWindow == window && timers[i].myId == id) {
            timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Only the screen size is known; any other index gives 0.
int GetSystemMetrics(int index)
{
    const CeConfig& config = ceConfig();
    if (index == SM_CXSCREEN)
        return config.myScreenWidth;
    if (index == SM_CYSCREEN)
        return config.myScreenHeight;
    return 0;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    (void)owner;
    CeMessageBox box;
    box.myText = text != nullptr ? text : u"";
    box.myCaption = caption != nullptr ? caption : u"";
    box.myType = type;
    // A test must not block on a dialog: the box is recorded for ceHeadlessMessageBox and answered
    // with IDOK at once.
    if (ceapi::isHeadless()) {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        state().myMessageBoxes.push_back(box);
        return IDOK;
    }
    std::string narrowText;
    std::string narrowCaption;
    ceapi::utf16ToUtf8(box.myText.data(), box.myText.size(), narrowText);
    ceapi::utf16ToUtf8(box.myCaption.data(), box.myCaption.size(), narrowCaption);
    std::fprintf(stderr, "%s: %s\n", narrowCaption.c_str(), narrowText.c_str());
    // The icon is held in the bits of 0xF0, so the button choice in the low four bits does not
    // affect the test. The answer is IDOK whichever buttons were asked for.
    ceapi::sdlMessageBox(narrowCaption, narrowText, (type & 0xF0) == MB_ICONERROR);
    return IDOK;
}

namespace {
// Fills in the common fields. A null window means the one in front when the action falls due.
void schedule(ceapi::ActionKind kind, DWORD at, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Action action;
    action.myAt = at;
    action.myKind = kind;
    action.myWindow = window;
    action.myMessage = message;
    action.myWParam = wParam;
    action.myLParam = lParam;
    ceapi::enqueueAction(action);
}
}  // namespace

void ceHeadlessKey(DWORD at, UINT virtualKey, bool down)
{
    schedule(ceapi::Action_Key, at, nullptr, 0, virtualKey, down ? 1 : 0);
}

void ceHeadlessStylus(DWORD at, CeStylus action, int32_t x, int32_t y, int32_t button)
{
    // Coordinates are cut to 16 bits each, so -5 travels as 0xFFFB and perform restores the sign.
    // Values outside the signed 16-bit range would not survive.
    schedule(ceapi::Action_Stylus, at, nullptr, 0,
             static_cast<WPARAM>(action) | static_cast<WPARAM>(button & 0xFF) << 8,
             static_cast<LPARAM>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF)));
}

void ceHeadlessActivate(DWORD at, bool active) { schedule(ceapi::Action_Activate, at, nullptr, 0, active ? 1 : 0, 0); }

void ceHeadlessClose(DWORD at) { schedule(ceapi::Action_Close, at, nullptr, 0, 0, 0); }

// The window is not checked here. The message joins the input queue at its time, not the posted
// one.
void ceHeadlessPost(DWORD at, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    schedule(ceapi::Action_Message, at, window, message, wParam, lParam);
}

void ceHeadlessScreenSize(DWORD at, int32_t width, int32_t height)
{
    schedule(ceapi::Action_ScreenSize, at, nullptr, 0, static_cast<WPARAM>(width), height);
}

void ceHeadlessPower(DWORD at, DWORD flags) { schedule(ceapi::Action_Power, at, nullptr, 0, flags, 0); }

// Builds the action itself because schedule has no room for a function. The pointer is kept, so
// what it points to must live until the call has run.
void ceHeadlessCall(DWORD at, void (*function)(void* user), void* user)
{
    Action action;
    action.myAt = at;
    action.myKind = ceapi::Action_Call;
    action.myCall = function;
    action.myUser = user;
    ceapi::enqueueAction(action);
}

// How often GetMessageW ended a loop because nothing more could arrive.
int32_t ceHeadlessIdleQuits()
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return state().myIdleQuits;
}

int32_t ceHeadlessFrontRequests()
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return state().myFrontRequests;
}

// Boxes are numbered from 0 in the order shown. Past the last one it returns false and leaves out
// untouched, so a test can count up until it fails.
bool ceHeadlessMessageBox(size_t index, CeMessageBox& out)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (index >= state().myMessageBoxes.size())
        return false;
    out = state().myMessageBoxes[index];
    return true;
}
