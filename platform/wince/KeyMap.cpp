/*
 * Turns a virtual key into an engine key code by a chain of lookups that stops at the first hit.
 * mapVirtualKey walks the caller's remap pairs, then falls back to fixedKeyCode, which computes
 * digits and searches a constant table. Nothing is stored between calls.
 */
#include "platform/wince/KeyMap.h"

namespace {

struct FixedKey {
    uint16_t myVirtualKey;
    int32_t myCode;
};

// Several keys may share a code, as F9 and 'V' do, but a virtual key listed twice would only ever
// give its first code.
const FixedKey kFixedKeys[] = {
    {0x81, KeyCode_Vk81},       {0x72, KeyCode_Call},  // F3
    {0x73, KeyCode_End},                               // F4
    {0x26, KeyCode_Up},         {0x28, KeyCode_Down},   {0x25, KeyCode_Left},
    {0x27, KeyCode_Right},      {0x0D, KeyCode_Select},  // Enter
    {0x1B, KeyCode_Back},                                // Escape
    {0x70, KeyCode_SoftLeft},                            // F1
    {0x71, KeyCode_SoftRight},                           // F2
    {0x75, KeyCode_VolumeUp},                            // F6
    {0x76, KeyCode_VolumeDown},                          // F7
    {0x78, KeyCode_Pound},                               // F9
    {0x56, KeyCode_Pound},                               // 'V'
    {0x77, KeyCode_Star},                                // F8
    {0x54, KeyCode_Star},                                // 'T'
};

bool isDigitKey(uint16_t virtualKey) { return virtualKey >= 0x30 && virtualKey <= 0x39; }

bool passesThrough(uint16_t virtualKey)
{
    return (virtualKey >= 8 && virtualKey <= 10) || virtualKey == 19 || (virtualKey >= 32 && virtualKey <= 127);
}

}  // namespace

int32_t fixedKeyCode(uint16_t virtualKey)
{
    if (isDigitKey(virtualKey)) {
        // The digit codes must be consecutive: '7' is 0x37, so it gives KeyCode_Num0 + 7.
        return KeyCode_Num0 + (virtualKey - 0x30);
    }
    for (const FixedKey& key : kFixedKeys) {
        if (key.myVirtualKey == virtualKey) {
            return key.myCode;
        }
    }
    return KeyCode_None;
}

int32_t mapVirtualKey(uint16_t virtualKey, const KeyRemap& remap)
{
    if (remap.myPairs != nullptr) {
        const uint16_t count = static_cast<uint16_t>(remap.myCount);
        for (uint16_t i = 0; i < count; ++i) {
            const KeyRemapPair* pair = remap.myPairs[i];
            if (pair != nullptr && pair->myVirtualKey == virtualKey) {
                return pair->myKeyCode;
            }
        }
    }
    // Checked after the pairs, so a remapped digit still works, and before the rest, since 0x30 to
    // 0x39 also lie in the pass-through range.
    if (remap.myNumpadDisabled && isDigitKey(virtualKey)) {
        return KeyCode_None;
    }
    const int32_t code = fixedKeyCode(virtualKey);
    if (code != KeyCode_None) {
        return code;
    }
    // Reached only by keys the table leaves out: 'A' (0x41) gives 65, while 'T' (0x54) has already
    // become KeyCode_Star.
    if (passesThrough(virtualKey)) {
        return virtualKey;
    }
    return KeyCode_None;
}
