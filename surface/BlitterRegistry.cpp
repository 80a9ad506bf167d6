/*
 * Keeps a flat table that maps the description of a pixel operation to its routine.
 * registerBlitters pushes the rows above and then the decoders' rows through add, and find scans
 * the same array from the front. Both reach the table through instance, so whichever runs first
 * creates it. Registration has to come before the first lookup that should succeed, and earlier
 * rows take precedence over later ones.
 */
#include "surface/BlitterRegistry.h"

#include <new>

namespace {

// Copies, lines and fills, in registration order. Lines and fills take their colour in any
// format the colour conversion knows, hence the wildcard source.
const BlitterEntry kDrawingRegistrations[] = {
    {TeskFormat_R5G6B5, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Copy, blitR5G6B5},
    {TeskFormat_R5G6B5, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_None, BlitKind_Copy, blitR5G6B5Keyed},
    {TeskFormat_R5G6B5, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_ConstantAlpha, BlitKind_Copy,
     blitR5G6B5KeyedAlpha},
    {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Copy,
     blitP256ToR5G6B5},
    {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_None, BlitKind_Copy,
     blitP256ToR5G6B5Keyed},
    {TeskFormat_P256X8R8G8B8, TeskFormat_R5G6B5, BlitKeyMode_ColorKey, 0, BlitBlend_ConstantAlpha, BlitKind_Copy,
     blitP256ToR5G6B5KeyedAlpha},
    {WUD_F_MATCH, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Line, drawLineR5G6B5},
    {WUD_F_MATCH, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 1, BlitBlend_None, BlitKind_Line, drawLineR5G6B5AlphaTest},
    {WUD_F_MATCH, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 1, BlitBlend_ColorAlpha, BlitKind_Line, drawLineR5G6B5Blend},
    {WUD_F_MATCH, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 0, BlitBlend_None, BlitKind_Fill, fillRectR5G6B5},
    {WUD_F_MATCH, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 1, BlitBlend_None, BlitKind_Fill, fillRectR5G6B5AlphaTest},
    {WUD_F_MATCH, TeskFormat_R5G6B5, BlitKeyMode_Opaque, 1, BlitBlend_ColorAlpha, BlitKind_Fill, fillRectR5G6B5Blend},
};

}  // namespace

BlitterRegistry::BlitterRegistry() : Service(ServiceId_BlitterRegistry), myCount(0), myEntries{} {}

BlitterRegistry::~BlitterRegistry() = default;

BlitterRegistry* BlitterRegistry::instance()
{
    // The cast is unchecked, so this id must belong to no other service class.
    if (Service* found = findService(ServiceId_BlitterRegistry)) {
        return static_cast<BlitterRegistry*>(found);
    }
    auto* registry = new (std::nothrow) BlitterRegistry();
    // Construction is expected to enter the object in the service map; looking it up again shows
    // whether that happened.
    if (registry != nullptr && findService(ServiceId_BlitterRegistry) != registry) {
        // Nothing holds a registry that did not register: each use would make and lose another.
        delete registry;
        registry = nullptr;
    }
    return registry;
}

bool BlitterRegistry::add(TeskFormat srcFormat, TeskFormat dstFormat, uint32_t keyMode, uint32_t alphaTest,
                          uint32_t blend, uint32_t kind, BlitRoutine routine)
{
    BlitterRegistry* registry = instance();
    // Testing before the increment keeps the last index used at 54.
    if (registry == nullptr || registry->myCount >= Capacity) {
        return false;
    }
    // A row with the same key words as an earlier one is still appended, but find stops at the
    // earlier one.
    registry->myEntries[registry->myCount++] = {srcFormat, dstFormat, keyMode, alphaTest, blend, kind, routine};
    return true;
}

bool BlitterRegistry::find(BlitterKey& key)
{
    // Cleared first, so a routine left from an earlier lookup cannot survive a failed one.
    key.routine = nullptr;
    const BlitterRegistry* registry = instance();
    if (registry == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < registry->myCount; ++i) {
        const BlitterEntry& e = registry->myEntries[i];
        // The wildcard works from the registration's side: a key whose own source is WUD_F_MATCH
        // matches just the rows registered with it.
        if (e.dstFormat == key.dstFormat && e.keyMode == key.keyMode && e.alphaTest == key.alphaTest &&
            e.blend == key.blend && e.kind == key.kind &&
            (e.srcFormat == key.srcFormat || e.srcFormat == WUD_F_MATCH)) {
            key.routine = e.routine;
            return true;
        }
    }
    return false;
}

void registerBlitters()
{
    // These 12 rows leave 43 places in a new registry for the decoders. A second call would append
    // them all again.
    for (const BlitterEntry& e : kDrawingRegistrations) {
        BlitterRegistry::add(e.srcFormat, e.dstFormat, e.keyMode, e.alphaTest, e.blend, e.kind, e.routine);
    }
    const BlitterEntry* decoders = nullptr;
    const int32_t decoderCount = decodeRegistrations(&decoders);
    for (int32_t i = 0; i < decoderCount; ++i) {
        const BlitterEntry& e = decoders[i];
        BlitterRegistry::add(e.srcFormat, e.dstFormat, e.keyMode, e.alphaTest, e.blend, e.kind, e.routine);
    }
}
