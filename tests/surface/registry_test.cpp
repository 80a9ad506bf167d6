/*
 * Registers blit routines under keys of source format, destination format, key mode, alpha test,
 * blend and kind, then checks which routine each key finds. The registry is a service held by the
 * root object, so every test that expects an entry to be stored first makes a TestRoot, and most
 * of the checks go through the lookup helper. Entries are searched in the order they were added
 * and the first match wins, which makes registration order part of the behaviour. The later tests
 * cover a full registry, a missing root and a failed allocation.
 */
#include "surface/BlitterRegistry.h"

#include "core/base/Memory.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

BlitRoutine lookup(TeskFormat src, TeskFormat dst, uint32_t keyMode, uint32_t alphaTest, uint32_t blend, uint32_t kind)
{
    // The routine field starts with a real routine that no test expects as a result. If a failed
    // find left the field alone, the caller would get this routine instead of null.
    BlitterKey key{src, dst, keyMode, alphaTest, blend, kind, blitR5G6B5Duplicate};
    const bool found = BlitterRegistry::find(key);
    // The return value and the routine must agree: found means a routine is set, not found means
    // it was cleared to null.
    EXPECT_EQ(found, key.routine != nullptr);
    return key.routine;
}

// Checks both hits and near misses. A null routine in the table means the key must find nothing,
// for example an opaque R5G6B5 copy with constant alpha, where only the keyed form is registered.
TEST(BlitterRegistryTest, RegisteredKeysFindTheirRoutines)
{
    TestRoot root;
    registerBlitters();
    const struct {
        TeskFormat src, dst;
        uint32_t keyMode, alphaTest, blend, kind;
        BlitRoutine routine;
    } cases[] = {
        {TeskFormat_R5G6B5, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Copy, blitR5G6B5},
        {TeskFormat_R5G6B5, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_None, BlitKind_Copy, blitR5G6B5Keyed},
        {TeskFormat_R5G6B5, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_ConstantAlpha, BlitKind_Copy,
         blitR5G6B5KeyedAlpha},
        {TeskFormat_R5G6B5, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_ConstantAlpha, BlitKind_Copy, nullptr},
        {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Copy,
         blitP256ToR5G6B5},
        {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_None, BlitKind_Copy,
         blitP256ToR5G6B5Keyed},
        {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_ConstantAlpha, BlitKind_Copy,
         blitP256ToR5G6B5KeyedAlpha},
        {TeskFormat_P256A8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Copy, nullptr},
        {TeskFormat_X8R8G8B8, TeskFormat_X8R8G8B8, BlitKeyMode_ColorKey, 0, BlitBlend_None, BlitKind_Copy, nullptr},
        // Lines and fills match any colour format through the wildcard registrations.
        {TeskFormat_A8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Line, drawLineR5G6B5},
        {TeskFormat_A8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 1, BlitBlend_None, BlitKind_Line,
         drawLineR5G6B5AlphaTest},
        {TeskFormat_A8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 1, BlitBlend_ColorAlpha, BlitKind_Line,
         drawLineR5G6B5Blend},
        {TeskFormat_Z32, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 1, BlitBlend_ColorAlpha, BlitKind_Line,
         drawLineR5G6B5Blend},
        {WUD_F_MATCH, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Line, drawLineR5G6B5},
        {TeskFormat_A8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_None, BlitKind_Line, nullptr},
        {TeskFormat_A8R8G8B8, TeskFormat_X8R8G8B8, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Line, nullptr},
        {TeskFormat_ARGB_fixed, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Fill,
         fillRectR5G6B5},
        {TeskFormat_A8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 1, BlitBlend_None, BlitKind_Fill,
         fillRectR5G6B5AlphaTest},
        {TeskFormat_A8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 1, BlitBlend_ColorAlpha, BlitKind_Fill,
         fillRectR5G6B5Blend},
        {TeskFormat_A8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 1, BlitBlend_ColorAlpha, BlitKind_Fill, nullptr},
        {TeskFormat_A8R8G8B8, TeskFormat_X14R6G6B6, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Fill, nullptr},
        {TeskFormat_A8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_ColorAlpha, BlitKind_Fill, nullptr},
    };
    // One registry serves all the rows, so no lookup may change what a later one finds.
    for (const auto& tc : cases) {
        EXPECT_EQ(lookup(tc.src, tc.dst, tc.keyMode, tc.alphaTest, tc.blend, tc.kind), tc.routine)
            << std::hex << tc.src << " " << tc.dst << " " << tc.keyMode << " " << tc.alphaTest << " " << tc.blend << " "
            << tc.kind;
    }
}

TEST(BlitterRegistryTest, TableOrderAndTheFirstMatchWins)
{
    TestRoot root;
    registerBlitters();
    BlitterRegistry* registry = BlitterRegistry::instance();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(findService(ServiceId_BlitterRegistry), registry);
    EXPECT_EQ(registry->typeId(), ServiceId_BlitterRegistry);
    // The count is taken before anything is added below, so the final check holds however many
    // routines registerBlitters adds.
    const int32_t perRun = registry->count();
    EXPECT_EQ(registry->entry(0).routine, blitR5G6B5);
    // Fixed indexes pin the order of the table: the line routines start at entry 6 with the
    // wildcard as their source format, and entry 11 is the blending fill.
    EXPECT_EQ(registry->entry(6).routine, drawLineR5G6B5);
    EXPECT_EQ(registry->entry(6).srcFormat, WUD_F_MATCH);
    EXPECT_EQ(registry->entry(11).routine, fillRectR5G6B5Blend);

    // A later registration of the same key changes no lookup.
    ASSERT_TRUE(BlitterRegistry::add(TeskFormat_R5G6B5, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None,
                                     BlitKind_Copy, blitR5G6B5Duplicate));
    // Zeros stand in for the opaque mode, no alpha test and no blend here, and must find the
    // routine registered under the named constants.
    EXPECT_EQ(lookup(TeskFormat_R5G6B5, TeskFormat_R5G6B5, 0, 0, 0, BlitKind_Copy), blitR5G6B5);
    // A key whose source is the wildcard matches only wildcard registrations.
    ASSERT_TRUE(BlitterRegistry::add(TeskFormat_X8R8G8B8, TeskFormat_X8R8G8B8, 0, 0, 0, BlitKind_Copy, blit32));
    // The wildcard works in one direction: in an entry it accepts any source, but in a key it does
    // not match the X8R8G8B8 entry just added.
    EXPECT_EQ(lookup(WUD_F_MATCH, TeskFormat_X8R8G8B8, 0, 0, 0, BlitKind_Copy), nullptr);
    EXPECT_EQ(lookup(TeskFormat_X8R8G8B8, TeskFormat_X8R8G8B8, 0, 0, 0, BlitKind_Copy), blit32);
    // The duplicate is stored too and takes up a slot, although no lookup can reach it.
    EXPECT_EQ(registry->count(), perRun + 2);
}

TEST(BlitterRegistryTest, AddRefusesPastCapacity)
{
    // registerBlitters is not called, so the loop finds all the slots free.
    TestRoot root;
    // Each entry gets its own source format, counted from 1, so every one can be found separately.
    for (int32_t i = 0; i < BlitterRegistry::Capacity; ++i) {
        ASSERT_TRUE(BlitterRegistry::add(static_cast<TeskFormat>(i + 1), TeskFormat_R5G6B5, 0, 0, 0, BlitKind_Copy,
                                         blit16PerPixel));
    }
    EXPECT_FALSE(BlitterRegistry::add(0x999, TeskFormat_R5G6B5, 0, 0, 0, BlitKind_Copy, blitR5G6B5));
    EXPECT_EQ(BlitterRegistry::instance()->count(), BlitterRegistry::Capacity);
    // The refused entry must not be visible to a lookup, so the refusal has to come before
    // anything is written.
    EXPECT_EQ(lookup(0x999, TeskFormat_R5G6B5, 0, 0, 0, BlitKind_Copy), nullptr);
    // Format 55 was added when i was 54; the full table still answers for the entries it has.
    EXPECT_EQ(lookup(55, TeskFormat_R5G6B5, 0, 0, 0, BlitKind_Copy), blit16PerPixel);
}

TEST(BlitterRegistryTest, NoRegistryNoEntriesNoRoutines)
{
    {
        // Without a root nothing could hold the registry.
        EXPECT_EQ(BlitterRegistry::instance(), nullptr);
        // With no root, add and find must fail quietly rather than use a null registry.
        EXPECT_FALSE(BlitterRegistry::add(TeskFormat_R5G6B5, TeskFormat_R5G6B5, 0, 0, 0, 0, blitR5G6B5));
        EXPECT_EQ(lookup(TeskFormat_R5G6B5, TeskFormat_R5G6B5, 0, 0, 0, 0), nullptr);
    }
    TestRoot root;
    {
        // The very first allocation fails, so add can't create the registry and returns false.
        MemFailGuard guard(0);
        EXPECT_FALSE(BlitterRegistry::add(TeskFormat_R5G6B5, TeskFormat_R5G6B5, 0, 0, 0, 0, blitR5G6B5));
        EXPECT_TRUE(guard.fired());
    }
    // Nothing half-made may stay behind as a service. The add below then starts afresh and
    // succeeds, which shows that the failure is not remembered.
    EXPECT_EQ(findService(ServiceId_BlitterRegistry), nullptr);
    // The registry is made by the first use and goes with the root's services.
    EXPECT_TRUE(BlitterRegistry::add(TeskFormat_R5G6B5, TeskFormat_R5G6B5, 0, 0, 0, 0, blitR5G6B5));
    EXPECT_NE(findService(ServiceId_BlitterRegistry), nullptr);
}

}  // namespace
