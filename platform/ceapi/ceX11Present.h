// Frames for the SDL window sent to its X server through shared memory, without waiting for the
// server. SDL's own window surface waits for the server to copy every frame (it syncs after each
// update, since it writes the next frame into the one image the server reads); here two images
// take turns, so the next frame is converted while the server still copies the last one, and a
// present waits only when the server is a whole frame behind.
//
// Each image is kept complete: a row converted into one image is marked stale in the other, and
// a present converts its changed rows and the image's stale ones, so the image last sent always
// holds the whole frame (an expose sends it again). The images are black where no screen row
// falls (a window the window manager made larger than the scaled screen).
//
// Needs a local X server with MIT-SHM and a true-colour visual of 16 bits (RGB565) or of 32 bits
// a pixel (8 bits a channel); elsewhere open() fails and the caller keeps SDL's window surface.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/ceapi/ceScreenCopy.h"

namespace ceapi {

class X11Present {
public:
    X11Present() = default;
    ~X11Present() { close(); }
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;

    // Opens a connection of its own to the window's X server; false when the window is not on
    // one this can serve.
    bool open(SDL_Window* window);
    // Waits for the server to finish with the images, then lets them and the connection go.
    void close();
    bool isOpen() const { return myDisplay != nullptr; }

    ScreenLayout layout() const { return myLayout; }
    int32_t bitsPerPixel() const { return myLayout == ScreenLayout_R5G6B5 ? 16 : 32; }

    // The image this present converts into, at the window's size: waits (at most a quarter of a
    // second, then syncs with the server) until the server has read it. Images of another size
    // are replaced by black ones. Each image holds a flag a window row: 1 where the row is stale
    // in it. The caller converts its changed rows and the frame's stale ones, and flags its
    // changed rows stale in the other image.
    struct Frame {
        uint8_t* myPixels = nullptr;
        int32_t myPitch = 0;
        int32_t myWidth = 0;
        int32_t myHeight = 0;
        uint8_t* myRows = nullptr;
        uint8_t* myOtherRows = nullptr;
    };
    bool begin(int32_t width, int32_t height, Frame& frame);
    // Sends these runs of the frame's image (the rows converted into it); none of its rows is
    // stale any more.
    void send(const SDL_Rect* runs, int32_t count);
    // Lets the images go: the next begin() makes black ones.
    void clear();
    // Every row stale in both images: the next present converts and sends the whole screen.
    void invalidate();
    // Sends the last complete image whole again (the window was exposed).
    void resend();

private:
    struct Image;
    bool makeImages(int32_t width, int32_t height);
    void dropImages();
    void waitFor(Image& image);
    void takeCompletions();

    struct Image {
        void* myImage = nullptr;      // XImage
        unsigned long mySegment = 0;  // the server's name of the attached segment
        uint8_t* myMemory = nullptr;
        uint8_t* myStale = nullptr;
        bool myBusy = false;  // sent, and the server's completion not yet seen
    };

    void* myDisplay = nullptr;  // Display, a connection of our own
    unsigned long myWindow = 0;
    void* myGc = nullptr;
    void* myVisual = nullptr;
    int myDepth = 0;
    int myCompletion = 0;  // the event type of a finished shared-memory put
    ScreenLayout myLayout = ScreenLayout_X8R8G8B8;
    Image myImages[2];
    int32_t myWidth = 0;
    int32_t myHeight = 0;
    int32_t myCurrent = 0;  // the image begin() handed out
    int32_t myLastSent = -1;
};

}  // namespace ceapi
