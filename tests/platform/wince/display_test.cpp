// The display service on the headless substitute: start, clear, a half-size frame copied doubled
// by the graphics context onto the padded display surface and presented exactly, a display reset
// keeping it working, starts without DirectDraw, init twice, which events re-create the surface,
// present with an off-screen target current, render targets following makeCurrent and release,
// and the platform surface factory's choices.
#include "tests/platform/wince/display_fixture.h"

#include "core/runtime/EventMessage.h"
#include "draw2d/SoftwareGraphicsContext.h"
#include "platform/wince/DirectDrawSurface.h"
#include "platform/wince/PlatformSurface.h"
#include "surface/Surface.h"

#include <memory>
#include <string>

namespace {

using namespace displaytest;

// 20 by 15 pixels, so the doubled copy covers the 40 by 30 screen exactly, with no border to allow
// for.
constexpr int32_t kFrameWidth = kScreenWidth / 2;
constexpr int32_t kFrameHeight = kScreenHeight / 2;

// Unlike StartedDisplayFixture this one creates the display but does not initialise it. Each test
// calls initDisplay itself and can set a fault before the start.
class DisplayTest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        myDisplay = newWinCEDisplay();
        ASSERT_NE(myDisplay, nullptr);
    }

    void TearDown() override
    {
        // The frame goes first, while the display and the test root still exist: a surface that is
        // current when it is released changes the display's render targets.
        myFrame.reset();
        deleteWinCEDisplay(myDisplay);
        DisplayFixture::TearDown();
    }

    // "mySecondaryTarget": a half-size surface in the display's format, made by the factory the
    // resource layer uses, filled with the pattern.
    void makeFrame()
    {
        myFrame.reset(static_cast<Surface*>(createSurfaceObject(SurfaceBackend_Software, false, 1)));
        ASSERT_NE(myFrame, nullptr);
        // No colour format is named here, so the surface takes the display's, which means the
        // display must be started before makeFrame is called. The check below matters because
        // storePixel writes two bytes per pixel.
        const SurfaceAttribute list[] = {{SurfaceAttr_Width, kFrameWidth}, {SurfaceAttr_Height, kFrameHeight}, {0, 0}};
        ASSERT_TRUE(myFrame->create(list));
        ASSERT_EQ(myFrame->pixelFormat(), TeskFormat_R5G6B5);
        void* data = nullptr;
        int32_t pitch = 0;
        myFrame->lock(&data, &pitch, 0, nullptr);
        ASSERT_NE(data, nullptr);
        for (int32_t y = 0; y < kFrameHeight; ++y) {
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                // Rows are stepped by the pitch in bytes, as a surface may have padding after each
                // row.
                storePixel(static_cast<uint8_t*>(data) + static_cast<intptr_t>(y) * pitch, x, patternPixel(x, y));
            }
        }
        myFrame->unlock(0);
    }

    // One frame as the game root draws it: off-screen target current, then the display surface
    // current, the doubled copy, and the present.
    void drawFrame(GraphicsContext& gc)
    {
        // The order matters: blitDoubled is given only its source and draws to the surface that is
        // current, and present shows nothing while an off-screen surface is current. The screen
        // surface therefore has to be current before both.
        myFrame->makeCurrent();
        EXPECT_EQ(displayState(myDisplay).myServiceTarget, myFrame.get());
        // Asked for anew in each frame instead of being kept from an earlier one.
        Surface* screenSurface = displayState(myDisplay).myDisplaySurface;
        ASSERT_NE(screenSurface, nullptr);
        screenSurface->makeCurrent();
        gc.blitDoubled(myFrame.get());
        presentDisplay(myDisplay);
    }

    void expectDoubledFrame()
    {
        const std::vector<uint16_t> pixels = screen();
        ASSERT_EQ(pixels.size(), size_t(kScreenWidth * kScreenHeight));
        for (int32_t y = 0; y < kScreenHeight; ++y) {
            for (int32_t x = 0; x < kScreenWidth; ++x) {
                // Each frame pixel covers a block of 2 by 2 on the screen. Screen pixel (5, 3)
                // must equal frame pixel (2, 1), whose pattern is 2 * 0x0841 + 0x2113 + 0x1234 =
                // 0x43C9. Neighbours differ in the pattern, so a shift by one pixel or a row read
                // with the wrong pitch shows up.
                ASSERT_EQ(pixels[static_cast<size_t>(y * kScreenWidth + x)], patternPixel(x / 2, y / 2))
                    << "at " << x << "," << y;
            }
        }
    }

    WinCEDisplay* myDisplay = nullptr;
    std::unique_ptr<Surface> myFrame;
};

TEST_F(DisplayTest, StartClearsAndShowsADoubledFrameExactlyAlsoAfterAReset)
{
    ASSERT_EQ(initDisplay(myDisplay), 1);
    DisplayState state = displayState(myDisplay);
    EXPECT_TRUE(state.myInitialised);
    EXPECT_TRUE(state.myListener);
    EXPECT_TRUE(state.myDirectDraw);
    EXPECT_EQ(state.myPixelFormat, TeskFormat_R5G6B5);
    ASSERT_NE(state.myDisplaySurface, nullptr);
    // The service and the DirectDraw device each keep a render target, and both must name the
    // display surface after a start.
    EXPECT_EQ(state.myServiceTarget, state.myDisplaySurface);
    EXPECT_EQ(state.myDeviceTarget, state.myDisplaySurface);

    // The start cleared the back buffer to black: the screen shows it once presented.
    void* data = nullptr;
    int32_t pitch = 0;
    state.myDisplaySurface->lock(&data, &pitch, 0, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(pitch, kScreenWidth * 2 + kPitchPadding);
    // One white pixel in the corner proves that present shows the memory this lock gave out; the
    // other 1199 pixels must still be black from the clear at the start.
    storePixel(data, 0, 0xFFFF);
    state.myDisplaySurface->unlock(0);
    presentDisplay(myDisplay);
    std::vector<uint16_t> pixels = screen();
    EXPECT_EQ(pixels[0], 0xFFFF);
    for (size_t i = 1; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i], 0) << i;
    }

    std::unique_ptr<SoftwareGraphicsContext> gc(new SoftwareGraphicsContext());
    ASSERT_TRUE(gc->init());
    makeFrame();
    drawFrame(*gc);
    expectDoubledFrame();

    // The frame and the graphics context live on through the reset, so the second drawFrame shows
    // that both still work with the re-created surface.
    myRoot->deliverEvent(EventId_DisplayReset, 0, 0);
    state = displayState(myDisplay);
    ASSERT_NE(state.myDisplaySurface, nullptr);
    EXPECT_EQ(state.myServiceTarget, state.myDisplaySurface);
    EXPECT_EQ(state.myDeviceTarget, state.myDisplaySurface);
    drawFrame(*gc);
    expectDoubledFrame();
    gc.reset();
}

TEST_F(DisplayTest, WithoutDirectDrawInitFailsAndLeavesNothingBehind)
{
    // The fault must be set before the start, since init is what calls DirectDrawCreate.
    ceInjectFault(CeCall_DirectDrawCreate, 0, 1);
    EXPECT_EQ(initDisplay(myDisplay), 0);
    const DisplayState state = displayState(myDisplay);
    EXPECT_FALSE(state.myInitialised);
    EXPECT_FALSE(state.myListener);
    EXPECT_FALSE(state.myDirectDraw);
    EXPECT_FALSE(state.myNativeDevice);
    EXPECT_EQ(state.myDisplaySurface, nullptr);
    EXPECT_EQ(state.myServiceTarget, nullptr);
    // The game goes on without a screen: frames and presents do nothing.
    const int32_t presents = ceHeadlessPresentCount();
    std::unique_ptr<Surface> frame(static_cast<Surface*>(createSurfaceObject(SurfaceBackend_Software, false, 1)));
    ASSERT_NE(frame, nullptr);
    // Unlike in makeFrame the format is named, as there is no started display to take it from.
    const SurfaceAttribute list[] = {{SurfaceAttr_Width, kFrameWidth},
                                     {SurfaceAttr_Height, kFrameHeight},
                                     {SurfaceAttr_ColorFormat, TeskFormat_R5G6B5},
                                     {0, 0}};
    ASSERT_TRUE(frame->create(list));
    frame->makeCurrent();
    presentDisplay(myDisplay);
    // The failed start left no listener, so the event must not bring up a screen either.
    myRoot->deliverEvent(EventId_DisplayReset, 0, 0);
    EXPECT_EQ(ceHeadlessPresentCount(), presents);
    EXPECT_EQ(createPlatformSurface(SurfaceBackend_Native, true, 3), nullptr);

    // A failing surface create fails the start as well.
    ceInjectFault(CeCall_CreateSurface, 0, 1);
    // This start gets past DirectDrawCreate and fails later, at the surface. The device that was
    // already up has to be taken down again, and the next init must succeed on the same display
    // object.
    EXPECT_EQ(initDisplay(myDisplay), 0);
    EXPECT_FALSE(displayState(myDisplay).myNativeDevice);
    EXPECT_EQ(initDisplay(myDisplay), 1);
}

TEST_F(DisplayTest, InitTwiceBuildsEverythingAnew)
{
    ASSERT_EQ(initDisplay(myDisplay), 1);
    // No shutdown in between: the second init has to clear away what the first one built.
    EXPECT_EQ(initDisplay(myDisplay), 1);
    const DisplayState state = displayState(myDisplay);
    EXPECT_TRUE(state.myInitialised);
    ASSERT_NE(state.myDisplaySurface, nullptr);
    EXPECT_EQ(state.myDeviceTarget, state.myDisplaySurface);
    // One listener only: a reset re-creates the surface once and keeps it current.
    myRoot->deliverEvent(EventId_DisplayReset, 0, 0);
    // Compared with the pointer from before the reset. The Surface object stays the same; a reset
    // renews the DirectDraw surfaces inside it.
    EXPECT_EQ(displayState(myDisplay).myServiceTarget, state.myDisplaySurface);
    shutdownDisplay(myDisplay);
    EXPECT_FALSE(displayState(myDisplay).myListener);
    EXPECT_EQ(displayState(myDisplay).myDisplaySurface, nullptr);
}

TEST_F(DisplayTest, OnlyADisplayResetRecreatesTheSurfaceAndAFailedOneLeavesNoTarget)
{
    ASSERT_EQ(initDisplay(myDisplay), 1);
    // The cast holds because a started display makes its display surface through DirectDraw.
    DirectDrawSurface* surface = static_cast<DirectDrawSurface*>(displayState(myDisplay).myDisplaySurface);
    IDirectDrawSurface* primary = surface->primary();
    for (uint32_t event : {EventId_ScreenSizeChanged, EventId_Resume}) {
        myRoot->deliverEvent(event, 0, 0);
        EXPECT_EQ(surface->primary(), primary);
    }
    // A surface the test holds keeps the old primary alive, so the new one differs.
    primary->AddRef();
    myRoot->deliverEvent(EventId_DisplayReset, 0, 0);
    EXPECT_NE(surface->primary(), primary);
    EXPECT_NE(surface->primary(), nullptr);
    // Gives back the reference taken above, once the comparison no longer needs the old address to
    // stay in use.
    primary->Release();

    ceInjectFault(CeCall_CreateSurface, 0, 1);
    myRoot->deliverEvent(EventId_DisplayReset, 0, 0);
    const DisplayState state = displayState(myDisplay);
    // The display keeps its surface object after a failed reset, but the object is empty and no
    // longer a render target.
    EXPECT_EQ(state.myDisplaySurface, surface);
    EXPECT_EQ(surface->primary(), nullptr);
    EXPECT_EQ(state.myServiceTarget, nullptr);
    EXPECT_EQ(state.myDeviceTarget, nullptr);
    const int32_t presents = ceHeadlessPresentCount();
    // Even when made current by hand, an empty surface gives present nothing to show.
    surface->makeCurrent();
    presentDisplay(myDisplay);
    EXPECT_EQ(ceHeadlessPresentCount(), presents);
    // The fault is spent and the display still listens, so the next reset brings the screen back
    // without a new init.
    myRoot->deliverEvent(EventId_DisplayReset, 0, 0);
    presentDisplay(myDisplay);
    EXPECT_EQ(ceHeadlessPresentCount(), presents + 1);
}

TEST_F(DisplayTest, RenderTargetsFollowMakeCurrentAndReleaseAndOffScreenTargetsAreNotPresented)
{
    ASSERT_EQ(initDisplay(myDisplay), 1);
    Surface* screenSurface = displayState(myDisplay).myDisplaySurface;
    makeFrame();
    myFrame->makeCurrent();
    DisplayState state = displayState(myDisplay);
    EXPECT_EQ(state.myServiceTarget, myFrame.get());
    // The device's target follows as well, although the frame is a software surface.
    EXPECT_EQ(state.myDeviceTarget, myFrame.get());
    const int32_t presents = ceHeadlessPresentCount();
    presentDisplay(myDisplay);
    EXPECT_EQ(ceHeadlessPresentCount(), presents);

    // Releasing a surface that is not current changes nothing; releasing the current one clears both.
    std::unique_ptr<Surface> other(static_cast<Surface*>(createSurfaceObject(SurfaceBackend_Software, false, 0)));
    ASSERT_NE(other, nullptr);
    // This surface was neither created nor made current, so its release must leave the frame in
    // place as target.
    other->release();
    EXPECT_EQ(displayState(myDisplay).myServiceTarget, myFrame.get());
    myFrame->release();
    state = displayState(myDisplay);
    EXPECT_EQ(state.myServiceTarget, nullptr);
    EXPECT_EQ(state.myDeviceTarget, nullptr);
    presentDisplay(myDisplay);
    EXPECT_EQ(ceHeadlessPresentCount(), presents);

    // The display surface was not touched by the frame's release; making it current is enough for
    // present to work again.
    screenSurface->makeCurrent();
    presentDisplay(myDisplay);
    EXPECT_EQ(ceHeadlessPresentCount(), presents + 1);
}

TEST_F(DisplayTest, PlatformFactoryChoosesByBackendPurposeAndVariant)
{
    struct Case {
        int32_t myBackend;
        bool myForDisplay;
        int32_t myVariant;
        int32_t myKind;  // 0 null, 1 software, 2 DirectDraw
    };
    // Software surfaces are made for off-screen use only, in variants 0 and 1. Any other backend
    // gives a DirectDraw surface when it is for the display, even the unknown 7, and nothing when
    // it is not.
    const Case cases[] = {
        {SurfaceBackend_Software, false, 0, 1}, {SurfaceBackend_Software, false, 1, 1},
        {SurfaceBackend_Software, false, 2, 0}, {SurfaceBackend_Software, false, 3, 0},
        {SurfaceBackend_Software, true, 1, 0},  {SurfaceBackend_Native, false, 1, 0},
        {SurfaceBackend_Native, false, 3, 0},   {SurfaceBackend_Native, true, 3, 2},
        {SurfaceBackend_Native, true, 2, 2},    {7, true, 0, 2},
    };
    // The run without a display has to come first, because the display stays started from the
    // second round on. Before the start every DirectDraw case is expected to give null, while the
    // software cases do not change.
    for (bool withDisplay : {false, true}) {
        if (withDisplay) {
            ASSERT_EQ(initDisplay(myDisplay), 1);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.myBackend) + " " + std::to_string(c.myForDisplay) + " " +
                         std::to_string(c.myVariant) + " " + std::to_string(withDisplay));
            std::unique_ptr<Surface> made(createPlatformSurface(c.myBackend, c.myForDisplay, c.myVariant));
            // Without a started display, "DirectDraw" is no native device's name.
            const int32_t kind = !withDisplay && c.myKind == 2 ? 0 : c.myKind;
            if (kind == 0) {
                EXPECT_EQ(made, nullptr);
            } else {
                ASSERT_NE(made, nullptr);
                // Both casts are checked in each case, so a surface that counted as both kinds
                // would fail.
                EXPECT_EQ(dynamic_cast<DirectDrawSurface*>(made.get()) != nullptr, kind == 2);
                EXPECT_EQ(dynamic_cast<SoftwareSurface*>(made.get()) != nullptr, kind == 1);
            }
        }
    }
}

}  // namespace
