// The DirectDraw device on the substitute: info and name by backend, failing start-up calls,
// the clear values kept in step, the colour fill on every clear and the present.
#include "tests/platform/wince/display_fixture.h"

#include "platform/wince/DirectDrawDevice.h"
#include "platform/wince/WinCEDisplay.h"

namespace {

using namespace displaytest;

using DirectDrawDeviceTest = StartedDisplayFixture;

// The fixture has already started the display, so the device is ready on entry. The test shuts
// that same device down before TearDown deletes the display, so deleting the display must cope
// with a device that is already down.
TEST_F(DirectDrawDeviceTest, DeviceInfoAndNameAnswerOnlyForTheNativeBackend)
{
    DirectDrawDevice* device = myDisplay->directDrawDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isReady());
    EXPECT_EQ(device->info(2), nullptr);
    EXPECT_EQ(device->name(2), nullptr);
    const DisplayInfo* info = device->info(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->backend, 1u);
    for (uint32_t limit : info->limits) {
        EXPECT_EQ(limit, 2048u);
    }
    ASSERT_NE(device->name(1), nullptr);
    EXPECT_STREQ(device->name(1)->c_str(), "DirectDraw");
    EXPECT_EQ(info->name, device->name(1));
    EXPECT_EQ(device->displayMode().dwWidth, uint32_t(kScreenWidth));

    device->shutdown();
    EXPECT_FALSE(device->isReady());
    EXPECT_EQ(device->directDraw(), nullptr);
    EXPECT_EQ(device->renderTarget(), nullptr);
    // After shutdown info(1) and name(1) still answer a pointer: the record stays, with its
    // backend at 0 and its name empty. Only an unknown backend such as 2 gives null.
    EXPECT_EQ(device->info(1)->backend, 0u);
    EXPECT_STREQ(device->name(1)->c_str(), "");
}

TEST_F(DirectDrawDeviceTest, AfterTheDisplayStartsTheDeviceHoldsItsClearValues)
{
    const DirectDrawDevice* device = myDisplay->directDrawDevice();
    ASSERT_NE(device, nullptr);
    // Alpha comes first, so this is opaque black: alpha 0x10000 and no colour make the word
    // 0xFF000000.
    const Color black = {0x10000, 0, 0, 0};
    EXPECT_TRUE(device->clearColor().equals(black));
    EXPECT_TRUE(myDisplay->clearColor().equals(black));
    EXPECT_EQ(device->clearColorWord(), 0xFF000000u);
    EXPECT_EQ(device->clearColorWord(), myDisplay->clearColorWord());
    EXPECT_EQ(device->clearDepth(), 0x10000);
    EXPECT_EQ(myDisplay->clearDepth(), 0x10000);
    EXPECT_EQ(device->clearStencil(), 0);
    EXPECT_EQ(myDisplay->pixelFormat(), TeskFormat_R5G6B5);
}

TEST_F(DirectDrawDeviceTest, DeviceInitFailsOnEachFailingCall)
{
    const CeCall calls[] = {CeCall_DirectDrawCreate, CeCall_SetCooperativeLevel, CeCall_GetDisplayMode};
    for (CeCall call : calls) {
        SCOPED_TRACE(static_cast<int>(call));
        // A fresh device for each call, apart from the one the display owns, so no case inherits
        // state from the one before.
        DirectDrawDevice device;
        ceInjectFault(call, 0, 1);
        EXPECT_EQ(device.init(), 0);
        EXPECT_FALSE(device.isReady());
        EXPECT_EQ(device.directDraw(), nullptr);
        EXPECT_STREQ(device.name(1)->c_str(), "");
        // The fault was set for one call and is spent by now, so the same object must start on a
        // second try. A failed init may leave nothing behind that blocks this.
        EXPECT_EQ(device.init(), 1);
        device.shutdown();
    }
}

TEST_F(DirectDrawDeviceTest, ClearColourSettersKeepWordAndColourInStep)
{
    DirectDrawDevice device;
    struct Case {
        int32_t mySetter;
        uint32_t myWord;
    };
    // One device takes all the cases in turn, so each setter has to overwrite what another one
    // left. The word 0x80FF0001 stands for alpha 0x80, red 0xFF, green 0 and blue 1, and it must
    // come back bit for bit after the trip through Color.
    const Case cases[] = {{0, 0xFF102030u}, {1, 0x80FF0001u}, {2, 0x00ABCDEFu}, {0, 0u}, {1, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        Color expected;
        expected.fromPixel(TeskFormat_A8R8G8B8, &c.myWord);
        if (c.mySetter == 0) {
            device.setClearColorArgb32(c.myWord);
        } else if (c.mySetter == 1) {
            device.setClearColor(expected);
        } else {
            device.setClearColorComponents(expected.alpha, expected.red, expected.green, expected.blue);
        }
        EXPECT_EQ(device.clearColorWord(), c.myWord) << c.mySetter;
        EXPECT_TRUE(device.clearColor().equals(expected)) << c.mySetter;
    }
}

TEST_F(DirectDrawDeviceTest, ClearFillsTheBackBufferAndPresentShowsIt)
{
    DirectDrawDevice* device = myDisplay->directDrawDevice();
    // Set through the display and not the device. Opaque green fills the six green bits of a 5-6-5
    // pixel, which gives 0x07E0.
    myDisplay->setClearColorArgb32(0xFF00FF00u);
    myDisplay->clear(ClearFlag_Color);
    const int32_t before = ceHeadlessPresentCount();
    myDisplay->present();
    EXPECT_EQ(ceHeadlessPresentCount(), before + 1);
    for (uint16_t p : screen()) {
        ASSERT_EQ(p, 0x07E0);
    }
    // The fill happens on every clear, whatever the mask says about colour.
    device->setClearColorArgb32(0xFFFF0000u);
    // The mask names depth alone, yet the screen must turn from green to red, 0xF800.
    device->clear(ClearFlag_Depth);
    device->present();
    for (uint16_t p : screen()) {
        ASSERT_EQ(p, 0xF800);
    }
}

}  // namespace
