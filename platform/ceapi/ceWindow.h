// Window classes, windows and the message loop of the one GUI thread, with Windows' rules:
// GetMessage returns posted messages first, then input (keys, stylus), then the quit message,
// then WM_PAINT while a visible window is invalid, then WM_TIMER when a timer is due. A timer
// has at most one WM_TIMER pending; SetTimer on an armed timer restarts its period. Window
// procedures run only on the thread that calls GetMessage, PeekMessage, DispatchMessage,
// SendMessage or the window calls; never on a backend thread.
// Headless: when nothing is ready, GetMessage moves the test clock to the next timer or
// injected event; with nothing scheduled at all it returns the quit message (so a test never
// hangs). SDL: GetMessage waits on SDL events until the next timer deadline.
// FindWindowW also sees the top-level windows of other processes of this program (through a
// lock file per class and title in QUORVEL_INSTANCE_DIR, default the user's runtime directory
// under SDL, off when headless unless set); such a window is a stand-in handle that only
// SetForegroundWindow accepts.
#pragma once

#include "platform/ceapi/ceTypes.h"

struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HMENU__;
typedef HMENU__* HMENU;

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef void (*TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD ticks);

#define MAKEINTRESOURCEW(id) (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))))
#define IDC_ARROW MAKEINTRESOURCEW(0x7F00)
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

// lParam of WM_WINDOWPOSCHANGED.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

enum : UINT {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_SHOWWINDOW = 0x0018,
    WM_SETTINGCHANGE = 0x001A,
    WM_WINDOWPOSCHANGED = 0x0047,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_USER = 0x0400,
};

enum : UINT {
    WA_INACTIVE = 0,
    WA_ACTIVE = 1,
    WA_CLICKACTIVE = 2,
    SETTINGCHANGE_RESET = 0x3002,
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_MBUTTON = 0x0010,
    CS_VREDRAW = 0x0001,
    CS_HREDRAW = 0x0002,
    CS_DBLCLKS = 0x0008,
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOW = 5,
    PM_NOREMOVE = 0x0000,
    PM_REMOVE = 0x0001,
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    MB_OK = 0x00000000,
    MB_ICONERROR = 0x00000010,
    IDOK = 1,
};

enum : DWORD {
    WS_POPUP = 0x80000000u,
    WS_VISIBLE = 0x10000000u,
    WS_EX_NODRAG = 0x40000000u,
};

// Virtual keys the backends produce (digits and letters are their ASCII codes).
enum : UINT {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F6 = 0x75,
    VK_F7 = 0x76,
    VK_F8 = 0x77,
    VK_F9 = 0x78,
};

ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

// A null class or title matches any. Own windows first, then other processes' (see above).
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
// Sends WM_CREATE; a result of -1 destroys the window again and the call returns null.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
// Showing a top-level window activates it: WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS and
// WM_WINDOWPOSCHANGED are sent, and the window needs painting.
BOOL ShowWindow(HWND window, int command);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// WM_CLOSE destroys the window; WM_PAINT validates it; everything else answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);

BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
// Any thread may post; the loop wakes.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC function);
BOOL KillTimer(HWND window, UINT_PTR id);

int GetSystemMetrics(int index);
// Headless: recorded for the test (ceHeadlessMessageBoxes); SDL: shown, and written to stderr.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Entry for a program's main(): reads "--backend=headless|sdl", "--screen=WxH", "--scale=N"
// (these win over the environment), initialises, and runs `winMain` with the remaining
// arguments as its command line. Returns its exit code; 1 when the backend cannot start.
// Before anything starts it takes the single-instance lock on the application directory: when
// another program holds it, that one is asked to the front and this one returns 0 at once.
typedef int (*WinMainFunction)(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);
int ceRunWinMain(int argc, char** argv, WinMainFunction winMain);
