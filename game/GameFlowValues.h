// GameFlowValues: the game flow's values that the controller and its members read and write.
//
// The game flow keeps its screens' state; these few fields are shared with the sound controller
// (the pending music track), the storage test (whether saving works) and the settings and
// progress files (the chosen set's level flags and the sets' completed and mastered flags).
// The game flow derives from this record, so the names stay the same in both; a controller whose
// game flow is not made (yet) keeps these fields in an instance of its own.
#pragma once

#include "core/containers/Array.h"

#include <cstdint>

struct GameFlowValues {
    // Per level of the chosen level set.
    IntArray myLevelDescriptionIds;
    ByteArray myLevelCompleted;
    ByteArray myLevelUnlocked;
    ByteArray myLevelMastered;
    int32_t myState = 2;
    // The sound that should be playing, -1 none.
    int32_t myPendingTrack = -1;
    bool myAllLevelsUnlocked = false;
    bool myCompletedTheme0 = false;
    bool myCompletedTheme2 = false;
    bool myCompletedTheme1 = false;
    bool myMasteredTheme0 = false;
    bool myMasteredTheme2 = false;
    bool myMasteredTheme1 = false;
    bool myStorageWritable = true;
};

// Game-flow states the controller and the popup box look at.
constexpr int32_t GameFlowState_LogoStart = 12;
constexpr int32_t GameFlowState_LogoReveal = 13;
constexpr int32_t GameFlowState_LogoHold = 14;
constexpr int32_t GameFlowState_LogoWipe = 16;
constexpr int32_t GameFlowState_MainMenu = 21;
constexpr int32_t GameFlowState_Options = 22;
constexpr int32_t GameFlowState_HelpMenu = 24;
constexpr int32_t GameFlowState_LevelList = 40;
constexpr int32_t GameFlowState_LevelSetMenu = 41;
// States from here on are the level's play states.
constexpr int32_t GameFlowState_FirstPlayState = 100;

// The warning the popup box shows when the storage test failed.
constexpr int32_t TextId_StorageWarning = 0x21FF033C;
