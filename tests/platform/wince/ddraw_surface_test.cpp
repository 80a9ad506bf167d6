// The DirectDraw surface on the substitute: attribute lists, the display's format, failing
// DirectDraw calls, nested locks over a padded back buffer, the size while locked and unlocked,
// release while locked, and the pixel-format table.
#include "tests/platform/wince/display_fixture.h"

#include "platform/wince/DirectDrawSurface.h"

#include <string>

namespace {

using namespace displaytest;

using DirectDrawTest = StartedDisplayFixture;

// A plain TEST without the fixture, because the mapping depends on nothing but the structure
// passed in.
TEST(DirectDrawFormat, MapsTheTwoKnownLayoutsAndNothingElse)
{
    struct Case {
        DWORD myBits, myRed, myGreen, myBlue;
        TeskFormat myResult;
    };
    // Bit count and all three masks must match together. 5-5-5 masks at 16 bits are refused, and
    // so are red and blue swapped at 32 bits, or the 32-bit masks with a count of 24 or 16. A
    // refusal answers 0.
    const Case cases[] = {
        {16, 0xF800, 0x07E0, 0x001F, TeskFormat_R5G6B5},
        {32, 0xFF0000, 0x00FF00, 0x0000FF, TeskFormat_X8R8G8B8},
        {16, 0x7C00, 0x03E0, 0x001F, 0},
        {32, 0x0000FF, 0x00FF00, 0xFF0000, 0},
        {24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
        {16, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    };
    for (const Case& c : cases) {
        // Flags and alpha mask are not consulted.
        const DDPIXELFORMAT format{sizeof(DDPIXELFORMAT), 0x1234, 0, c.myBits, c.myRed, c.myGreen, c.myBlue, 0xFF};
        EXPECT_EQ(pixelFormatFromDirectDraw(format), c.myResult) << c.myBits << " " << c.myRed;
    }
}

TEST_F(DirectDrawTest, AttributeListsCreateInTheDisplaysFormatOrAreRefused)
{
    struct Case {
        std::string myName;
        std::vector<SurfaceAttribute> myList;
        bool myCreated;
    };
    // A colour format must be in the list, where 0 means the display's own. Primary must be set,
    // while the back buffer entry may be left out and the surface still gets one. The values 0x101
    // and 0x100 show that the low byte decides: primary 0x101 counts as set and 0x100 as not set,
    // and mip levels of 0x100 count as none.
    const std::vector<Case> cases = {
        {"display list", {{SurfaceAttr_Primary, 1}, {SurfaceAttr_BackBuffer, 1}, {SurfaceAttr_ColorFormat, 0}}, true},
        {"own format named", {{SurfaceAttr_Primary, 1}, {SurfaceAttr_ColorFormat, TeskFormat_R5G6B5}}, true},
        {"other keys ignored",
         {{SurfaceAttr_Primary, 0x101}, {SurfaceAttr_KeyColor, 5}, {SurfaceAttr_ColorFormat, 0}},
         true},
        {"width", {{SurfaceAttr_Primary, 1}, {SurfaceAttr_Width, 20}, {SurfaceAttr_ColorFormat, 0}}, false},
        {"height", {{SurfaceAttr_Primary, 1}, {SurfaceAttr_ColorFormat, 0}, {SurfaceAttr_Height, 20}}, false},
        {"mip levels", {{SurfaceAttr_Primary, 1}, {SurfaceAttr_MipLevels, 1}, {SurfaceAttr_ColorFormat, 0}}, false},
        {"no mip levels",
         {{SurfaceAttr_Primary, 1}, {SurfaceAttr_MipLevels, 0x100}, {SurfaceAttr_ColorFormat, 0}},
         true},
        {"other format", {{SurfaceAttr_Primary, 1}, {SurfaceAttr_ColorFormat, TeskFormat_A8R8G8B8}}, false},
        {"no primary", {{SurfaceAttr_BackBuffer, 1}, {SurfaceAttr_ColorFormat, 0}}, false},
        {"primary 0x100", {{SurfaceAttr_Primary, 0x100}, {SurfaceAttr_ColorFormat, 0}}, false},
        {"no colour", {{SurfaceAttr_Primary, 1}, {SurfaceAttr_BackBuffer, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        std::vector<SurfaceAttribute> list = c.myList;
        // The zero pair ends the list. It is added here, so the table above leaves it out.
        list.push_back({0, 0});
        DirectDrawSurface surface;
        EXPECT_EQ(surface.create(list.data()), c.myCreated);
        EXPECT_EQ((surface.flags() & SurfaceFlag_Created) != 0, c.myCreated);
        EXPECT_EQ(surface.primary() != nullptr, c.myCreated);
        EXPECT_EQ(surface.backBuffer() != nullptr, c.myCreated);
        // Both start at 1, so a refused surface passes only if size() writes the zeros itself.
        uint32_t w = 1, h = 1;
        EXPECT_EQ(surface.size(&w, &h), c.myCreated);
        EXPECT_EQ(w, c.myCreated ? uint32_t(kScreenWidth) : 0u);
        EXPECT_EQ(h, c.myCreated ? uint32_t(kScreenHeight) : 0u);
        EXPECT_EQ(surface.pixelFormat(), c.myCreated ? TeskFormat_R5G6B5 : 0u);
        EXPECT_EQ(surface.backend(), SurfaceBackend_Native);
        // Device memory, drawn natively, not by the software renderer.
        EXPECT_EQ(surface.flags() & 0x1302u, 0x1202u);
    }
}

TEST_F(DirectDrawTest, CreateFailsWhenADirectDrawCallFails)
{
    // Lock is among them because create depends on a lock too: it fails when that call fails. The
    // display made its own surface in SetUp, before any fault is set, so the fault hits this
    // surface.
    const CeCall calls[] = {CeCall_GetCaps, CeCall_CreateSurface, CeCall_GetSurfaceDesc, CeCall_Lock};
    const SurfaceAttribute list[] = {{SurfaceAttr_Primary, 1}, {SurfaceAttr_ColorFormat, 0}, {0, 0}};
    for (CeCall call : calls) {
        SCOPED_TRACE(static_cast<int>(call));
        DirectDrawSurface surface;
        ceInjectFault(call, 0, 1);
        EXPECT_FALSE(surface.create(list));
        EXPECT_EQ(surface.primary(), nullptr);
        EXPECT_EQ(surface.backBuffer(), nullptr);
        EXPECT_EQ(surface.plane(0), nullptr);
        ceClearFaults();
        // The object that just failed is used again, so a failed create must give back whatever it
        // had obtained up to the failing call.
        EXPECT_TRUE(surface.create(list));
    }
}

TEST_F(DirectDrawTest, NestedLocksShareOneBindingOverThePaddedBackBuffer)
{
    DirectDrawSurface surface;
    const SurfaceAttribute list[] = {{SurfaceAttr_Primary, 1}, {SurfaceAttr_ColorFormat, 0}, {0, 0}};
    ASSERT_TRUE(surface.create(list));

    void* first = nullptr;
    int32_t pitch = 0;
    surface.lock(&first, &pitch, 0, nullptr);
    ASSERT_NE(first, nullptr);
    // 40 pixels of 2 bytes plus 14 bytes of padding make a pitch of 94.
    EXPECT_EQ(pitch, kScreenWidth * 2 + kPitchPadding);
    EXPECT_TRUE(surface.isLocked());

    // The fields are x, y, width and height. The inner pointer lies 2 rows and 3 pixels into the
    // first lock's memory: 2 * 94 + 3 * 2 = 194 bytes.
    const Rect16 rect{3, 2, 5, 4};
    void* inner = nullptr;
    int32_t innerPitch = 0;
    surface.lock(&inner, &innerPitch, 0, &rect);
    EXPECT_EQ(inner, static_cast<uint8_t*>(first) + 2 * pitch + 3 * 2);
    EXPECT_EQ(innerPitch, pitch);
    EXPECT_EQ(surface.lockCount(), 2);
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(surface.size(&w, &h));
    // The size stays that of the whole surface, not the 5 by 4 of the inner rectangle.
    EXPECT_EQ(w, uint32_t(kScreenWidth));

    // A rectangle outside changes nothing of the locks held.
    const Rect16 outside{38, 0, 5, 1};
    // Neither value is what a refusal gives, so the checks show that lock() wrote null and 0. The
    // rectangle starts inside but ends at 38 + 5 = 43, past the width of 40: it is refused whole,
    // not clipped.
    void* none = reinterpret_cast<void*>(1);
    int32_t nonePitch = 7;
    surface.lock(&none, &nonePitch, 0, &outside);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(nonePitch, 0);
    EXPECT_EQ(surface.lockCount(), 2);

    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    surface.unlock(0);
    EXPECT_TRUE(surface.isLocked());
    // Asking DirectDraw directly shows that its own lock is still held after the first of two
    // unlocks. Only the last unlock may give it back.
    EXPECT_EQ(surface.backBuffer()->Lock(nullptr, &desc, DDLOCK_WRITEONLY, nullptr), DDERR_SURFACEBUSY);
    surface.unlock(0);
    EXPECT_FALSE(surface.isLocked());
    EXPECT_EQ(surface.lockCount(), 0);
    ASSERT_EQ(surface.backBuffer()->Lock(nullptr, &desc, DDLOCK_WRITEONLY, nullptr), DD_OK);
    // The same address as the first lock returned, so the nested locks worked on the back buffer
    // itself and not on a copy.
    EXPECT_EQ(desc.lpSurface, first);
    surface.backBuffer()->Unlock(nullptr);
    surface.unlock(0);  // not locked: nothing
    EXPECT_EQ(surface.lockCount(), 0);
}

TEST_F(DirectDrawTest, AFirstLockOutsideOrOnAnEmptySurfaceLeavesNothingLocked)
{
    DirectDrawSurface empty;
    void* data = reinterpret_cast<void*>(1);
    int32_t pitch = 5;
    empty.lock(&data, &pitch, 0, nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(pitch, 0);
    EXPECT_FALSE(empty.isLocked());

    DirectDrawSurface surface;
    const SurfaceAttribute list[] = {{SurfaceAttr_Primary, 1}, {SurfaceAttr_ColorFormat, 0}, {0, 0}};
    ASSERT_TRUE(surface.create(list));
    // Row 29 is the last one, so a height of 2 ends at 31, past the 30 rows.
    const Rect16 outside{0, 29, 1, 2};
    surface.lock(&data, &pitch, 0, &outside);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(surface.isLocked());
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    // This succeeds only if the refused lock left no DirectDraw lock behind.
    ASSERT_EQ(surface.backBuffer()->Lock(nullptr, &desc, DDLOCK_WRITEONLY, nullptr), DD_OK);
    surface.backBuffer()->Unlock(nullptr);

    // Set only now, since create would fail on a failing Lock as well.
    ceInjectFault(CeCall_Lock, 0, 1);
    surface.lock(&data, &pitch, 0, nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(surface.isLocked());
}

TEST_F(DirectDrawTest, ReleaseWhileLockedFreesEverything)
{
    DirectDrawSurface surface;
    const SurfaceAttribute list[] = {{SurfaceAttr_Primary, 1}, {SurfaceAttr_ColorFormat, 0}, {0, 0}};
    ASSERT_TRUE(surface.create(list));
    void* data = nullptr;
    int32_t pitch = 0;
    surface.lock(&data, &pitch, 0, nullptr);
    surface.lock(&data, &pitch, 0, nullptr);
    // One release has to undo both locks, with no unlock before it.
    surface.release();
    EXPECT_FALSE(surface.isLocked());
    EXPECT_EQ(surface.lockCount(), 0);
    EXPECT_EQ(surface.primary(), nullptr);
    uint32_t w = 1, h = 1;
    EXPECT_FALSE(surface.size(&w, &h));
    EXPECT_EQ(w + h, 0u);
    // The bits that tell the kind of surface may outlive the release; every other flag must be
    // gone.
    EXPECT_EQ(surface.flags() & ~SurfaceFlag_KindMask, 0u);
}

}  // namespace
