// The settings and progress files: save slot 0 and slots 1 to 3.
//
// Every byte is a flag, written 0 or 1 and read as 1 when nonzero; there is no header. Slot 0
// is 8 bytes: vibration on, control mode, the three sets' completed flags and their mastered
// flags, each triple in the set order 0, 2, 1. Slot s + 1 holds the progress of level set s,
// 3n bytes for its n levels: completed, then unlocked, then mastered. Bytes missing from a short
// file read as 0, further bytes are ignored. Writes go through the safe save, so a failed write
// leaves the previous file as it was.
#pragma once

#include "core/containers/Array.h"

#include <cstdint>

class FileSystem;

// The save slots the game uses: 0 the settings, 1 to 3 the progress of the level sets.
constexpr int32_t SaveSlotCount = 4;
constexpr uint32_t SettingsFileSize = 8;
// Levels a new player finds open in each set.
constexpr int32_t ProgressOpenLevels = 3;

struct GameSettings {
    bool myVibrationOn = true;
    int32_t myControlMode = 0;
    bool myCompletedTheme0 = false;
    bool myCompletedTheme2 = false;
    bool myCompletedTheme1 = false;
    bool myMasteredTheme0 = false;
    bool myMasteredTheme2 = false;
    bool myMasteredTheme1 = false;
};

struct LevelProgress {
    ByteArray myLevelCompleted;
    ByteArray myLevelUnlocked;
    ByteArray myLevelMastered;
};

// The slot of a level set: s + 1 for 0 to 2; any other set number selects slot 2.
int32_t progressSlot(int32_t set);

void encodeSettings(const GameSettings& settings, uint8_t out[SettingsFileSize]);
void decodeSettings(const uint8_t* bytes, int32_t length, GameSettings& settings);

// False, leaving settings as they were, when slot 0 does not exist.
bool loadSettingsFile(GameSettings& settings, FileSystem* fileSystem = nullptr);
bool saveSettingsFile(const GameSettings& settings, FileSystem* fileSystem = nullptr);

// Resizes the three arrays to n and fills them from the set's slot; without a file, levels 0 to
// 2 (those that exist) are unlocked. False when the arrays cannot be made.
bool loadProgressFile(int32_t set, int32_t n, LevelProgress& progress, FileSystem* fileSystem = nullptr);
// Writes completed, unlocked and mastered as one file. Refused (false, nothing written) when
// the arrays are empty or of different lengths: an empty save would delete the file.
bool saveProgressFile(int32_t set, const ByteArray& completed, const ByteArray& unlocked, const ByteArray& mastered,
                      FileSystem* fileSystem = nullptr);
