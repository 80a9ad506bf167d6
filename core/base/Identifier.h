// Identifier hash: names turned into 32-bit identifiers at run time.
//
// The hash of a text of n bytes starts with h = n and folds in each byte b, taken as a signed
// 8-bit value widened with its sign: h = (h << 4) ^ (h >> 28) ^ c (logical shifts on 32 bits).
// It is case-sensitive unless the folding flag is set (no caller sets it). nameToId keeps bits
// 0..30 of the hash and sets bit 31, so an identifier made from a name always has bit 31 set;
// the resource manager relies on that to recognise ids that name a resource directly.
// Wide texts are hashed after the engine's 16-to-8-bit conversion (narrowUnit in Text.h).
#pragma once

#include <cstdint>

uint32_t hashIdentifier(const char* text, bool foldCase = false);
uint32_t hashWideIdentifier(const char16_t* text, bool foldCase = false);

uint32_t nameToId(const char* name);
uint32_t wideNameToId(const char16_t* name);
