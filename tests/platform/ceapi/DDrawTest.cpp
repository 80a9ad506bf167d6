/*
 * Runs the DirectDraw substitute against a headless screen and checks pixels, sizes, presents and
 * error codes. A test calls start for a screen of chosen size, then makeSurfaces for a primary and
 * a system-memory back surface; paintPattern fills a surface with values computable from the
 * coordinates. A blit onto the primary is then read back through ceHeadlessScreen or a saved PNG
 * and compared pixel by pixel. The three interface pointers are shared through the fixture, so a
 * test that starts more than once must release and clear them between rounds.
 */
#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/ceapi/ceDDraw.h"
#include "platform/ceapi/ceHeadless.h"
#include "tests/platform/ceapi/CeTestEnv.h"

namespace {

// Holds one reference each to the draw object, the primary and the back surface. Null means not
// created, which TearDown relies on to decide what to release.
class DDrawTest : public CeTest {
protected:
    // Initialises the layer a second time, over the default configuration from CeTest::SetUp,
    // because the screen size and row padding come from the configuration. The pointer is
    // overwritten without a release, so it has to be null on entry. A failed ASSERT here returns
    // from this helper only, and the test body carries on.
    void start(int32_t width, int32_t height, int32_t pad)
    {
        CeConfig config;
        config.myScreenWidth = width;
        config.myScreenHeight = height;
        config.myBackPitchPadding = pad;
        ASSERT_TRUE(ceInitialize(config));
        ASSERT_EQ(DirectDrawCreate(nullptr, &myDraw, nullptr), DD_OK);
        ASSERT_EQ(myDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    void TearDown() override
    {
        // Surfaces go before the object that made them, and all of them before CeTest::TearDown
        // shuts the layer down. The pointers are not cleared, so a test that calls this itself
        // must null them or they are released twice.
        if (myBack != nullptr)
            myBack->Release();
        if (myPrimary != nullptr)
            myPrimary->Release();
        if (myDraw != nullptr)
            myDraw->Release();
        CeTest::TearDown();
    }
    // The display's own way: a primary, then a system-memory surface like it.
    void makeSurfaces()
    {
        DDSURFACEDESC desc = {};
        desc.dwSize = 108;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(myDraw->CreateSurface(&desc, &myPrimary, nullptr), DD_OK);
        DDSURFACEDESC primary = {};
        primary.dwSize = 108;
        primary.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        ASSERT_EQ(myPrimary->GetSurfaceDesc(&primary), DD_OK);
        // Size and pixel format are taken from what the primary reports, so a full copy between
        // the two needs neither stretching nor conversion.
        DDSURFACEDESC back = {};
        back.dwSize = 108;
        back.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        back.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
        back.dwWidth = primary.dwWidth;
        back.dwHeight = primary.dwHeight;
        back.ddpfPixelFormat = primary.ddpfPixelFormat;
        ASSERT_EQ(myDraw->CreateSurface(&back, &myBack, nullptr), DD_OK);
    }
    // Writes pixel (x, y) := x * 31 + y through a lock, honouring the pitch.
    void paintPattern(IDirectDrawSurface* surface)
    {
        DDSURFACEDESC desc = {};
        desc.dwSize = sizeof(DDSURFACEDESC);
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WRITEONLY | DDLOCK_WAITNOTBUSY, nullptr), DD_OK);
        // Rows are stepped by the pitch and not by the width, since padding may follow each row.
        // With a pitch of 972 bytes, pixel (7, 1) starts at byte 972 + 14 = 986.
        uint8_t* base = static_cast<uint8_t*>(desc.lpSurface);
        for (DWORD y = 0; y < desc.dwHeight; ++y) {
            for (DWORD x = 0; x < desc.dwWidth; ++x) {
                // Neighbouring pixels differ, so a copy that is shifted by one pixel shows up. The
                // largest value used at 480 x 640 is 479 * 31 + 639 = 15488, which fits 16 bits.
                const uint16_t v = static_cast<uint16_t>(x * 31 + y);
                std::memcpy(base + y * static_cast<size_t>(desc.lPitch) + x * 2, &v, 2);
            }
        }
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    }

    IDirectDraw* myDraw = nullptr;
    IDirectDrawSurface* myPrimary = nullptr;
    IDirectDrawSurface* myBack = nullptr;
};

TEST_F(DDrawTest, DisplayModeAndSurfacesFollowTheScreenSetting)
{
    const std::pair<int32_t, int32_t> sizes[] = {{480, 640}, {640, 480}, {800, 480}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.first);
        // Ends the previous round, including the layer itself and the temporary directory, which
        // this test does not use. On the first pass the pointers are still null and only the base
        // part has work to do.
        TearDown();
        // Cleared because TearDown leaves them pointing at released objects. If an assertion in
        // start then failed, the final TearDown would release them again.
        myDraw = nullptr;
        myPrimary = myBack = nullptr;
        start(size.first, size.second, 24);
        DDSURFACEDESC mode = {};
        mode.dwSize = 108;
        ASSERT_EQ(myDraw->GetDisplayMode(&mode), DD_OK);
        EXPECT_EQ(mode.dwWidth, static_cast<DWORD>(size.first));
        EXPECT_EQ(mode.dwHeight, static_cast<DWORD>(size.second));
        EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
        // The masks describe 5-6-5 pixels: five bits of red at the top, six of green, five of
        // blue.
        EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0xF800u);
        EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x07E0u);
        EXPECT_EQ(mode.ddpfPixelFormat.dwBBitMask, 0x001Fu);
        makeSurfaces();
        DDSURFACEDESC back = {};
        back.dwSize = 108;
        ASSERT_EQ(myBack->GetSurfaceDesc(&back), DD_OK);
        EXPECT_EQ(back.dwWidth, static_cast<DWORD>(size.first));
        // For the 480 wide screen this is 480 * 2 + 24 = 984 bytes.
        EXPECT_EQ(back.lPitch, size.first * 2 + 24);  // padded rows
        EXPECT_TRUE(back.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    }
}

TEST_F(DDrawTest, CopyOntoThePrimaryShowsTheBackSurface)
{
    start(480, 640, 12);
    makeSurfaces();
    paintPattern(myBack);
    // The count is compared with its value just before the blit, so presents during set-up do not
    // matter.
    const int32_t before = ceHeadlessPresentCount();
    ASSERT_EQ(myPrimary->Blt(nullptr, myBack, nullptr, DDBLT_WAITNOTBUSY, nullptr), DD_OK);
    EXPECT_EQ(ceHeadlessPresentCount(), before + 1);
    std::vector<uint16_t> screen;
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(ceHeadlessScreen(screen, w, h));
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 640);
    // Samples the first and last rows and columns plus inner points. Pixel (7, 333) must read 217
    // + 333 = 550, and the far corner catches errors that grow with each padded row.
    for (int32_t y : {0, 1, 333, 639}) {
        for (int32_t x : {0, 7, 479}) {
            EXPECT_EQ(screen[static_cast<size_t>(y * w + x)], static_cast<uint16_t>(x * 31 + y));
        }
    }
    // Blits to the back surface do not reach the screen.
    DDBLTFX fx = {};
    fx.dwSize = 28;
    fx.dwFillColor = 0;
    // With no rectangle the fill covers the whole back surface, yet the count must stay at the one
    // present made above.
    ASSERT_EQ(myBack->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAITNOTBUSY, &fx), DD_OK);
    EXPECT_EQ(ceHeadlessPresentCount(), before + 1);
}

// A surface copied onto itself reads every source pixel before it is overwritten, whichever way
// the rectangles overlap, and the rest of the surface keeps its pixels.
TEST_F(DDrawTest, OverlappingCopiesOntoTheSameSurfaceMoveThePixelsWhole)
{
    struct Move {
        LONG dx, dy;
    };
    // The directions matter because a plain forward loop is right for some overlaps only. For {4,
    // 0}, copying left to right would overwrite column 14 before it had been read as a source;
    // {-4, 0} breaks a right-to-left loop in the same way.
    for (const Move m : {Move{3, 1}, Move{-5, -2}, Move{4, 0}, Move{-4, 0}, Move{0, 3}}) {
        start(40, 30, 6);
        makeSurfaces();
        paintPattern(myBack);
        // A block of 20 x 12 pixels, placed so that every move in the list stays inside the 40 x
        // 30 surface and still overlaps its source.
        RECT from = {10, 8, 30, 20};
        RECT to = {from.left + m.dx, from.top + m.dy, from.right + m.dx, from.bottom + m.dy};
        ASSERT_EQ(myBack->Blt(&to, myBack, &from, DDBLT_WAITNOTBUSY, nullptr), DD_OK);
        // The back surface is checked by way of the screen, as the headless readback shows what
        // the primary holds.
        ASSERT_EQ(myPrimary->Blt(nullptr, myBack, nullptr, DDBLT_WAITNOTBUSY, nullptr), DD_OK);
        std::vector<uint16_t> screen;
        int32_t w = 0;
        int32_t h = 0;
        ASSERT_TRUE(ceHeadlessScreen(screen, w, h));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // Rectangles exclude their right and bottom edges. For the move {3, 1}, pixel (13,
                // 9) lies in the target and must hold what was at (10, 8), 10 * 31 + 8 = 318;
                // pixels outside the target keep their own value.
                const bool moved = x >= to.left && x < to.right && y >= to.top && y < to.bottom;
                const int32_t sx = moved ? x - m.dx : x;
                const int32_t sy = moved ? y - m.dy : y;
                ASSERT_EQ(screen[static_cast<size_t>(y * w + x)], static_cast<uint16_t>(sx * 31 + sy))
                    << "move " << m.dx << "," << m.dy << " at " << x << "," << y;
            }
        }
        // The next round's start and makeSurfaces overwrite these pointers, so the references are
        // given up first. Nulling them also keeps TearDown from releasing the last round twice.
        myBack->Release();
        myPrimary->Release();
        myDraw->Release();
        myBack = nullptr;
        myPrimary = nullptr;
        myDraw = nullptr;
    }
}

TEST_F(DDrawTest, ColourFillRectanglesLocksAndErrors)
{
    start(64, 48, 0);
    makeSurfaces();
    DDBLTFX fx = {};
    fx.dwSize = 28;
    fx.dwFillColor = 0xF800;
    // Covers columns 10 to 19 and rows 5 to 7.
    RECT r = {10, 5, 20, 8};
    ASSERT_EQ(myBack->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    DDSURFACEDESC desc = {};
    desc.dwSize = 108;
    // Locking a one-pixel rectangle must return the address of pixel (10, 5), not of the surface's
    // origin.
    RECT one = {10, 5, 11, 6};
    ASSERT_EQ(myBack->Lock(&one, &desc, DDLOCK_READONLY, nullptr), DD_OK);
    uint16_t v = 0;
    std::memcpy(&v, desc.lpSurface, 2);
    EXPECT_EQ(v, 0xF800);
    // The pitch is still that of the whole surface, so three rows down from row 5 is row 8 in the
    // same column.
    std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + desc.lPitch * 3, 2);
    EXPECT_EQ(v, 0);  // row 8 is outside the fill
    // A locked surface takes no second lock and no blit.
    EXPECT_EQ(myBack->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(myBack->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
    // Here the locked surface is the source, so the lock blocks reading blits as well as writing
    // ones.
    EXPECT_EQ(myPrimary->Blt(nullptr, myBack, nullptr, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(myBack->Unlock(nullptr), DD_OK);
    // The refused second lock added nothing: one Unlock was enough, and another finds no lock.
    EXPECT_EQ(myBack->Unlock(nullptr), DDERR_NOTLOCKED);
    // In order: a negative left edge, a right edge past 64, a right edge left of the left one, and
    // a bottom edge past 48. They are refused and not clipped.
    const RECT bad[] = {{-1, 0, 4, 4}, {0, 0, 65, 4}, {5, 5, 4, 6}, {0, 40, 4, 49}};
    for (RECT b : bad) {
        EXPECT_EQ(myBack->Blt(&b, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
        EXPECT_EQ(myBack->Lock(&b, &desc, 0, nullptr), DDERR_INVALIDRECT);
    }
    // Both structures carry their own size, and a wrong one is refused before the call does its
    // work.
    fx.dwSize = 100;
    EXPECT_EQ(myBack->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
    desc.dwSize = 12;
    EXPECT_EQ(myBack->Lock(nullptr, &desc, 0, nullptr), DDERR_INVALIDPARAMS);
    // A 32-bit surface cannot be copied onto the 16-bit screen.
    DDSURFACEDESC wide = {};
    wide.dwSize = 108;
    wide.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    wide.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
    wide.dwWidth = 64;
    wide.dwHeight = 48;
    wide.ddpfPixelFormat = DDPIXELFORMAT{32, DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    IDirectDrawSurface* deep = nullptr;
    ASSERT_EQ(myDraw->CreateSurface(&wide, &deep, nullptr), DD_OK);
    EXPECT_EQ(myPrimary->Blt(nullptr, deep, nullptr, 0, nullptr), DDERR_INVALIDPIXELFORMAT);
    // A count of zero shows that the refused blit kept no reference to the surface.
    EXPECT_EQ(deep->Release(), 0u);
}

TEST_F(DDrawTest, DifferentSizesStretchByNearestPixel)
{
    start(8, 4, 0);
    makeSurfaces();
    DDSURFACEDESC small = {};
    small.dwSize = 108;
    // No pixel format is requested; the copy onto the 16-bit screen below succeeds only if the
    // surface gets a matching one.
    small.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    small.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
    small.dwWidth = 4;
    small.dwHeight = 2;
    IDirectDrawSurface* half = nullptr;
    ASSERT_EQ(myDraw->CreateSurface(&small, &half, nullptr), DD_OK);
    paintPattern(half);
    ASSERT_EQ(myPrimary->Blt(nullptr, half, nullptr, 0, nullptr), DD_OK);
    std::vector<uint16_t> screen;
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(ceHeadlessScreen(screen, w, h));
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            // Integer division picks the source pixel, so each one covers a 2 x 2 block. Screen
            // pixel (5, 3) comes from (2, 1) and reads 2 * 31 + 1 = 63.
            EXPECT_EQ(screen[static_cast<size_t>(y * 8 + x)], static_cast<uint16_t>((x / 2) * 31 + y / 2));
        }
    }
    // This surface is local to the test, so TearDown does not know of it.
    half->Release();
}

TEST_F(DDrawTest, ScreenCaptureDecodesToTheSameColours)
{
    start(32, 16, 0);
    makeSurfaces();
    const uint16_t colours[] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x8410};
    // Draws six full-height bars, each five pixels wide, straight onto the primary. They fill
    // columns 0 to 29 of 32.
    for (int i = 0; i < 6; ++i) {
        RECT r = {i * 5, 0, i * 5 + 5, 16};
        DDBLTFX fx = {28, 0, colours[i], {0, 0}, {0, 0}};
        ASSERT_EQ(myPrimary->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    }
    const std::string file = hostPath("screen.png");
    ASSERT_TRUE(ceHeadlessSavePng(file));
    // libpng's reader is the reference decoder.
    png_image image;
    // libpng's simplified reader requires a zeroed structure with the version set before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    image.format = PNG_FORMAT_RGB;
    // The size depends on the chosen format, so the format is set first: 32 * 16 * 3 = 1536 bytes.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 16u);
    // The last colour, 0x8410, has red 16, green 32 and blue 16. Repeating the top bits in the
    // freed low ones gives 128 + 4 = 132 for five bits and 128 + 2 = 130 for six.
    const uint8_t expected[6][3] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {132, 130, 132}};
    for (int i = 0; i < 6; ++i) {
        // Takes the middle column of each bar in the bottom row. For bar 1 that is (15 * 32 + 7) *
        // 3 = 1461.
        const size_t at = (static_cast<size_t>(15) * 32 + static_cast<size_t>(i * 5 + 2)) * 3;
        EXPECT_EQ(rgb[at], expected[i][0]) << i;
        EXPECT_EQ(rgb[at + 1], expected[i][1]) << i;
        EXPECT_EQ(rgb[at + 2], expected[i][2]) << i;
    }
}

TEST_F(DDrawTest, FaultsAndParameterChecks)
{
    CeConfig config;
    ASSERT_TRUE(ceInitialize(config));
    // The last argument is the number of calls that fail: one here, so the same call succeeds two
    // lines later.
    ceInjectFault(CeCall_DirectDrawCreate, 0, 1);
    EXPECT_NE(DirectDrawCreate(nullptr, &myDraw, nullptr), DD_OK);
    EXPECT_EQ(myDraw, nullptr);
    ASSERT_EQ(DirectDrawCreate(nullptr, &myDraw, nullptr), DD_OK);
    EXPECT_EQ(myDraw->SetCooperativeLevel(reinterpret_cast<HWND>(0x1230), 0), DDERR_INVALIDPARAMS);
    DDCAPS driver = {sizeof(DDCAPS), 0, 0, 0, 0};
    DDCAPS emulation = {sizeof(DDCAPS), 0, 0, 0, 0};
    EXPECT_EQ(myDraw->GetCaps(&driver, &emulation), DD_OK);
    DDSURFACEDESC desc = {};
    desc.dwSize = 108;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ceInjectFault(CeCall_CreateSurface, 0, 1);
    EXPECT_EQ(myDraw->CreateSurface(&desc, &myPrimary, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(myPrimary, nullptr);
    // A primary's size is the display's; asking for one is refused.
    desc.dwFlags |= DDSD_WIDTH;
    // The fault above is used up, so this refusal comes from the parameter check, as its different
    // error code shows.
    desc.dwWidth = 10;
    EXPECT_EQ(myDraw->CreateSurface(&desc, &myPrimary, nullptr), DDERR_INVALIDPARAMS);
    std::vector<uint16_t> screen;
    int32_t w = 0;
    int32_t h = 0;
    // No primary was ever created, so there is no picture to read or save.
    EXPECT_FALSE(ceHeadlessScreen(screen, w, h));
    EXPECT_FALSE(ceHeadlessSavePng(hostPath("none.png")));
    EXPECT_EQ(myDraw->AddRef(), 2u);
    // The count returns to the fixture's single reference, which TearDown releases.
    EXPECT_EQ(myDraw->Release(), 1u);
}

}  // namespace
