/*
 * Shows frames in an SDL window by handing X11 images in shared memory to the server, over a
 * connection of its own. open must succeed first; then begin picks one of two images and waits
 * until the server has read it, the caller draws into the returned memory, and send puts the
 * changed rectangles. The images take turns, so one can be drawn while the server reads the other.
 * Each image has a byte per row, which is 1 from creation or invalidate until that image is sent.
 */
#include "platform/ceapi/ceX11Present.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstring>
#include <new>

namespace {

Display* display(void* d) { return static_cast<Display*>(d); }

// X errors while a segment is attached are caught here instead of ending the program (a server
// that cannot reach our memory refuses the attach).
bool gAttachFailed = false;
// Xlib's error handler is one for the whole process and gets no user data, so the result goes
// through a global.
int attachError(Display*, XErrorEvent*)
{
    gAttachFailed = true;
    return 0;
}

// The screen layout of a visual, if the copy can write it.
bool layoutOf(const XVisualInfo& visual, int bitsPerPixel, ceapi::ScreenLayout& layout)
{
    // SDL gives a direct-colour window a colour map that leaves each channel as it is.
    if (visual.c_class != TrueColor && visual.c_class != DirectColor)
        return false;
    if (bitsPerPixel == 16 && visual.red_mask == 0xF800 && visual.green_mask == 0x07E0 && visual.blue_mask == 0x001F) {
        layout = ceapi::ScreenLayout_R5G6B5;
        return true;
    }
    if (bitsPerPixel != 32 || visual.green_mask != 0xFF00)
        return false;
    // Both 32-bit layouts have green in the middle and differ only in which end holds red: mask
    // 0xFF0000 here, 0xFF below.
    if (visual.red_mask == 0xFF0000 && visual.blue_mask == 0xFF) {
        layout = ceapi::ScreenLayout_X8R8G8B8;
        return true;
    }
    if (visual.red_mask == 0xFF && visual.blue_mask == 0xFF0000) {
        layout = ceapi::ScreenLayout_X8B8G8R8;
        return true;
    }
    return false;
}

}  // namespace

namespace ceapi {

bool X11Present::open(SDL_Window* window)
{
    close();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    // Shared memory reaches only a server on this machine.
    const char* name = DisplayString(info.info.x11.display);
    // A name such as ":0" passes; "localhost:10.0" has a host part and is refused.
    if (name == nullptr || (name[0] != ':' && std::strncmp(name, "unix:", 5) != 0))
        return false;
    // With a second connection, reading completions here takes no events from SDL's queue.
    Display* d = XOpenDisplay(name);
    if (d == nullptr)
        return false;
    XWindowAttributes attributes;
    XVisualInfo wanted = {};
    int found = 0;
    XVisualInfo* visual = nullptr;
    if (XShmQueryExtension(d) && XGetWindowAttributes(d, info.info.x11.window, &attributes)) {
        wanted.visualid = XVisualIDFromVisual(attributes.visual);
        visual = XGetVisualInfo(d, VisualIDMask, &wanted, &found);
    }
    int bitsPerPixel = 0;
    // Depth is not the storage size: a depth of 24 is commonly stored in 32 bits per pixel, so the
    // size comes from the server's format list. A non-null visual also means that attributes was
    // filled in.
    if (visual != nullptr && found > 0) {
        int formats = 0;
        XPixmapFormatValues* format = XListPixmapFormats(d, &formats);
        for (int i = 0; i < formats; ++i) {
            if (format[i].depth == attributes.depth)
                bitsPerPixel = format[i].bits_per_pixel;
        }
        if (format != nullptr)
            XFree(format);
    }
    const bool usable = visual != nullptr && found > 0 && layoutOf(*visual, bitsPerPixel, myLayout);
    if (visual != nullptr)
        XFree(visual);
    // myDisplay is still null here, so close() would do nothing and the connection must be closed
    // directly.
    if (!usable) {
        XCloseDisplay(d);
        return false;
    }
    myDisplay = d;
    myWindow = info.info.x11.window;
    myVisual = attributes.visual;
    myDepth = attributes.depth;
    // The server assigns extension event numbers, so the completion's type has to be computed for
    // each connection.
    myCompletion = XShmGetEventBase(d) + ShmCompletion;
    myGc = XCreateGC(d, myWindow, 0, nullptr);
    if (myGc == nullptr) {
        close();
        return false;
    }
    return true;
}

void X11Present::close()
{
    if (myDisplay == nullptr)
        return;
    // Images and graphics context belong to the connection, so they must go before it is closed.
    dropImages();
    if (myGc != nullptr)
        XFreeGC(display(myDisplay), static_cast<GC>(myGc));
    XCloseDisplay(display(myDisplay));
    myDisplay = nullptr;
    myGc = nullptr;
    myWindow = 0;
}

// Builds both images or none: any failure releases what exists through dropImages and returns
// false. Old images must be dropped before the call, because the fields are overwritten.
bool X11Present::makeImages(int32_t width, int32_t height)
{
    Display* d = display(myDisplay);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * (bitsPerPixel() / 8);
    for (Image& image : myImages) {
        XShmSegmentInfo* shm = new (std::nothrow) XShmSegmentInfo();
        uint8_t* stale = new (std::nothrow) uint8_t[static_cast<size_t>(height)];
        XImage* x = shm == nullptr || stale == nullptr
                        ? nullptr
                        : XShmCreateImage(d, static_cast<Visual*>(myVisual), static_cast<unsigned>(myDepth), ZPixmap,
                                          nullptr, shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (x == nullptr || static_cast<size_t>(x->bytes_per_line) * static_cast<size_t>(height) < bytes) {
            if (x != nullptr)
                XDestroyImage(x);
            delete shm;
            delete[] stale;
            dropImages();
            return false;
        }
        // Rows may be padded, so the size uses bytes_per_line: 241 pixels at 16 bits are 482
        // bytes, which become 484 when rows are padded to 32 bits.
        const size_t size = static_cast<size_t>(x->bytes_per_line) * static_cast<size_t>(height);
        shm->shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        void* memory = shm->shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(shm->shmid, nullptr, 0);
        bool attached = false;
        if (memory != reinterpret_cast<void*>(-1)) {
            std::memset(memory, 0, size);
            shm->shmaddr = x->data = static_cast<char*>(memory);
            // The server only reads the pixels, so it is asked to attach without write access.
            shm->readOnly = True;
            // This sync lets errors of earlier requests reach the previous handler. The one after
            // XShmAttach brings in the attach's own error before that handler is restored; the
            // return value alone does not tell whether the server accepted.
            XSync(d, False);
            gAttachFailed = false;
            XErrorHandler before = XSetErrorHandler(attachError);
            attached = XShmAttach(d, shm) != 0;
            XSync(d, False);
            XSetErrorHandler(before);
            attached = attached && !gAttachFailed;
        }
        // The segment goes away with its last user, the program's end included.
        if (shm->shmid >= 0)
            shmctl(shm->shmid, IPC_RMID, nullptr);
        // The fields are filled in before the failure check so that dropImages can release a
        // half-made image. A segment of 0 tells it there is nothing to detach.
        image.myImage = x;
        image.mySegment = attached ? shm->shmseg : 0;
        image.myMemory = memory != reinterpret_cast<void*>(-1) ? static_cast<uint8_t*>(memory) : nullptr;
        image.myStale = stale;
        image.myBusy = false;
        x->obdata = reinterpret_cast<char*>(shm);
        if (!attached) {
            dropImages();
            return false;
        }
        std::memset(stale, 1, static_cast<size_t>(height));
    }
    myWidth = width;
    myHeight = height;
    myCurrent = 0;
    myLastSent = -1;
    return true;
}

void X11Present::dropImages()
{
    Display* d = display(myDisplay);
    // The server may still read an image: the sync waits until it has.
    XSync(d, False);
    for (Image& image : myImages) {
        XImage* x = static_cast<XImage*>(image.myImage);
        XShmSegmentInfo* shm = x != nullptr ? reinterpret_cast<XShmSegmentInfo*>(x->obdata) : nullptr;
        if (shm != nullptr && image.mySegment != 0)
            XShmDetach(d, shm);
        if (image.myMemory != nullptr)
            shmdt(image.myMemory);
        if (x != nullptr) {
            // The pixels were detached above and shm is deleted below, so XDestroyImage must not
            // find either pointer.
            x->data = nullptr;
            x->obdata = nullptr;
            XDestroyImage(x);
        }
        delete shm;
        delete[] image.myStale;
        image = Image();
    }
    XSync(d, False);
    // A width of 0 matches no valid request, so the next begin makes new images.
    myWidth = 0;
    myHeight = 0;
    myLastSent = -1;
}

void X11Present::takeCompletions()
{
    // One read of what the server sent; the connection selects no input, so it brings only the
    // completions of our puts.
    Display* d = display(myDisplay);
    for (int queued = XEventsQueued(d, QueuedAfterReading); queued > 0; --queued) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != myCompletion)
            continue;
        const XShmCompletionEvent& done = reinterpret_cast<const XShmCompletionEvent&>(event);
        for (Image& image : myImages) {
            if (image.mySegment == done.shmseg)
                image.myBusy = false;
        }
    }
}

// Returns once the image is free to draw into, after about 250 ms of waiting for its completion,
// or else after a sync.
void X11Present::waitFor(Image& image)
{
    using Clock = std::chrono::steady_clock;
    Display* d = display(myDisplay);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(250);
    takeCompletions();
    while (image.myBusy) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            // The completion is late or lost: after a sync the server has read every image.
            XSync(d, False);
            for (Image& each : myImages)
                each.myBusy = false;
            return;
        }
        pollfd wait = {ConnectionNumber(d), POLLIN, 0};
        // The count drops fractions of a millisecond, so one is added: with 3.7 ms left, left is 3
        // and poll waits up to 4.
        poll(&wait, 1, static_cast<int>(left) + 1);
        takeCompletions();
    }
}

bool X11Present::begin(int32_t width, int32_t height, Frame& frame)
{
    if (myDisplay == nullptr || width <= 0 || height <= 0)
        return false;
    // The comma runs dropImages first and tests only the result of makeImages.
    if ((width != myWidth || height != myHeight) && !(dropImages(), makeImages(width, height)))
        return false;
    // After image 0 was sent this gives 1, and after 1 it gives 0. Without a send in between,
    // begin returns the same image again.
    myCurrent = myLastSent < 0 ? 0 : 1 - myLastSent;
    Image& image = myImages[myCurrent];
    waitFor(image);
    const XImage* x = static_cast<const XImage*>(image.myImage);
    // The frame only borrows these pointers: they end with close, clear or a begin of another
    // size.
    frame.myPixels = image.myMemory;
    frame.myPitch = x->bytes_per_line;
    frame.myWidth = width;
    frame.myHeight = height;
    frame.myRows = image.myStale;
    frame.myOtherRows = myImages[1 - myCurrent].myStale;
    return true;
}

void X11Present::send(const SDL_Rect* runs, int32_t count)
{
    Image& image = myImages[myCurrent];
    Display* d = display(myDisplay);
    for (int32_t i = 0; i < count; ++i) {
        const SDL_Rect& r = runs[i];
        // The last put asks for the completion: the server reads the puts in order.
        XShmPutImage(d, myWindow, static_cast<GC>(myGc), static_cast<XImage*>(image.myImage), r.x, r.y, r.x, r.y,
                     static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), i + 1 == count ? True : False);
    }
    std::memset(image.myStale, 0, static_cast<size_t>(myHeight));
    // With no rectangles no completion is requested, so the image must not become busy on that
    // account.
    image.myBusy = image.myBusy || count > 0;
    myLastSent = myCurrent;
    // waitFor only polls and reads, so puts left in Xlib's output buffer would never be answered.
    XFlush(d);
}

// Frees the images but keeps the connection, so begin can follow without another open.
void X11Present::clear()
{
    if (myDisplay != nullptr && myWidth > 0)
        dropImages();
}

void X11Present::invalidate()
{
    for (Image& image : myImages) {
        if (image.myStale != nullptr)
            std::memset(image.myStale, 1, static_cast<size_t>(myHeight));
    }
}

void X11Present::resend()
{
    // myLastSent is -1 until a send has followed the making of the images, so there is nothing to
    // repeat before that.
    if (myDisplay == nullptr || myLastSent < 0)
        return;
    Image& image = myImages[myLastSent];
    // Puts the whole image, since earlier sends may have covered only parts of the window.
    XShmPutImage(display(myDisplay), myWindow, static_cast<GC>(myGc), static_cast<XImage*>(image.myImage), 0, 0, 0, 0,
                 static_cast<unsigned>(myWidth), static_cast<unsigned>(myHeight), True);
    image.myBusy = true;
    XFlush(display(myDisplay));
}

}  // namespace ceapi
