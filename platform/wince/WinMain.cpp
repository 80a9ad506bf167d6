/*
 * Takes the process from the single-instance check to its exit code. The window class must be
 * registered before the host's run() creates the window, and it is removed only after the host is
 * gone.
 */
#include "platform/wince/WinMain.h"

#include "platform/ceapi/ceGx.h"
#include "platform/wince/WinCEHost.h"

namespace {
// Has to equal the host's window and class name, or the instance check and the window creation no
// longer match.
const WCHAR kName[] = u"quorvel";
constexpr WORD kIconResource = 101;
}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    int exitCode = 1;
    SHInitExtraControls();

    HWND running = FindWindowW(kName, kName);
    if (running != nullptr) {
        SetForegroundWindow(running);
        return 0;
    }

    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcTrampoline;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // With no background brush the system does not erase the window before a paint.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kName;
    if (static_cast<WORD>(RegisterClassW(&windowClass)) == 0) {
        MessageBoxW(nullptr, u"Error Registering wndClass", kName, MB_ICONERROR | MB_OK);
        return 1;
    }

    WinCEHost* host = createWinCEHost(instance);
    if (host != nullptr) {
        exitCode = host->run();
        delete host;
    }
    UnregisterClassW(kName, instance);
    return exitCode;
}
