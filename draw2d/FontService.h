// FontService: the service (ServiceId_Fonts) that owns the game's two fonts.
//
// font(id) loads the face of font id 0 or 1 on first use: its glyph image resource (kept loaded,
// one use held, while the face lives) and its font data resource (parsed, then released). A
// resource that does not load leaves the face without it: without data the face is empty and
// measures 0. Ids other than 0 and 1 give null. releaseFont gives the image back and deletes the
// face; the next font call loads it again.
#pragma once

#include "core/runtime/Service.h"

#include <cstdint>

class FontFace;

constexpr int32_t FontCount = 2;

struct FontResourceIds {
    uint32_t myDataId;
    uint32_t myImageId;
};

// Font 0: the front end's screens; font 1: the level's heads-up display.
extern const FontResourceIds FontTable[FontCount];

class FontService : public Service {
public:
    FontService();
    ~FontService() override;

    // Null for an id other than 0 and 1, or when the face cannot be allocated.
    FontFace* font(int32_t id);
    void releaseFont(int32_t id);

private:
    FontFace* mySlots[FontCount];
    bool myImageHeld[FontCount];
};

// The registered font service, or null.
FontService* findFontService();
