// The settings and progress files on real files: exact layouts both ways, zero fill of short
// files, defaults without a file, and a failed save that keeps the previous bytes.
#include "game/SaveFiles.h"

#include "core/base/Memory.h"

#include "tests/game/controller/files_fixture.h"

namespace {

using SaveFiles = RealDataDir;

// Copies the values unchanged, so a flag such as 0x7F reaches the save as it is.
ByteArray flags(const std::vector<uint8_t>& values)
{
    ByteArray array(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        *array.at(static_cast<int32_t>(i)) = values[i];
    }
    return array;
}

std::vector<uint8_t> bytesOf(const ByteArray& array)
{
    return std::vector<uint8_t>(array.data(), array.data() + array.length());
}

// The bytes are vibration, control mode, completed for sets 0, 2, 1, then mastered for sets 0, 2,
// 1. Completed theme 2 therefore lands in byte 3 and mastered theme 1 in byte 7.
TEST_F(SaveFiles, SettingsAreEightFlagsWithTheSetsInTheOrderZeroTwoOne)
{
    GameSettings settings;
    settings.myVibrationOn = false;
    settings.myControlMode = 1;
    settings.myCompletedTheme2 = true;
    settings.myMasteredTheme1 = true;
    ASSERT_TRUE(saveSettingsFile(settings));
    EXPECT_EQ(contents("save0"), Bytes({0, 1, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(listing(), std::set<std::string>({"save0"}));  // no temporary file stays

    // Turns on bytes 4 and 5 only, which tells the last completed flag from the first mastered
    // one.
    settings.myCompletedTheme1 = true;
    settings.myMasteredTheme0 = true;
    ASSERT_TRUE(saveSettingsFile(settings));
    EXPECT_EQ(contents("save0"), Bytes({0, 1, 0, 1, 1, 1, 0, 1}));

    // A new object has vibration on, so the false read back must come from the file.
    GameSettings back;
    ASSERT_TRUE(loadSettingsFile(back));
    EXPECT_FALSE(back.myVibrationOn);
    EXPECT_EQ(back.myControlMode, 1);
    EXPECT_FALSE(back.myCompletedTheme0);
    EXPECT_TRUE(back.myCompletedTheme2);
    EXPECT_TRUE(back.myCompletedTheme1);
    EXPECT_TRUE(back.myMasteredTheme0);
    EXPECT_FALSE(back.myMasteredTheme2);
    EXPECT_TRUE(back.myMasteredTheme1);
}

TEST_F(SaveFiles, SettingsFromMissingShortAndLongFiles)
{
    GameSettings settings;
    EXPECT_FALSE(loadSettingsFile(settings));  // missing: the constructed values stay
    EXPECT_TRUE(settings.myVibrationOn);
    EXPECT_EQ(settings.myControlMode, 0);

    plant("save0", {1, 0, 1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(loadSettingsFile(settings));
    EXPECT_TRUE(settings.myVibrationOn);
    EXPECT_EQ(settings.myControlMode, 0);
    EXPECT_TRUE(settings.myCompletedTheme0);
    EXPECT_FALSE(settings.myCompletedTheme2);

    // Any nonzero byte counts as set: 0x7F turns vibration on and 0x80 gives control mode 1, not
    // 128.
    plant("save0", {0x7F, 0x80});  // short: the rest reads as zero
    // Set beforehand, so the false below shows that the load overwrites old values with the zero
    // fill instead of leaving them.
    settings.myMasteredTheme1 = true;
    ASSERT_TRUE(loadSettingsFile(settings));
    EXPECT_TRUE(settings.myVibrationOn);
    EXPECT_EQ(settings.myControlMode, 1);
    EXPECT_FALSE(settings.myMasteredTheme1);

    plant("save0", {0, 0, 0, 0, 0, 0, 0, 9, 1, 1, 1});  // longer: the tail is ignored
    ASSERT_TRUE(loadSettingsFile(settings));
    EXPECT_TRUE(settings.myMasteredTheme1);
    EXPECT_FALSE(settings.myVibrationOn);
}

// The file holds completed, unlocked and mastered one after another, one byte a level. With 14
// levels they start at bytes 0, 14 and 28, and the file has 42 bytes.
TEST_F(SaveFiles, ProgressIsThreeFlagArraysInOneFileForEachSet)
{
    struct Case {
        int32_t mySet;
        int32_t myLevels;
        const char* myName;
    } cases[] = {{0, 14, "save1"}, {1, 16, "save2"}, {2, 13, "save3"}, {7, 16, "save2"}, {-1, 16, "save2"}};
    for (const Case& c : cases) {
        std::vector<uint8_t> completed(static_cast<size_t>(c.myLevels)), unlocked = completed, mastered = completed;
        completed[0] = 1;
        unlocked[0] = unlocked[1] = 0x7F;  // any nonzero flag is written as 1
        // The three arrays get different patterns, so swapped or shifted parts would not compare
        // equal.
        mastered[static_cast<size_t>(c.myLevels - 1)] = 1;
        ASSERT_TRUE(saveProgressFile(c.mySet, flags(completed), flags(unlocked), flags(mastered)));
        Bytes expected;
        expected.insert(expected.end(), completed.begin(), completed.end());
        // From here on unlocked holds the written form, which the load below must return as well.
        unlocked[0] = unlocked[1] = 1;
        expected.insert(expected.end(), unlocked.begin(), unlocked.end());
        expected.insert(expected.end(), mastered.begin(), mastered.end());
        EXPECT_EQ(contents(c.myName), expected) << "set " << c.mySet;
        EXPECT_EQ(contents(c.myName).size(), static_cast<size_t>(3 * c.myLevels));

        LevelProgress progress;
        ASSERT_TRUE(loadProgressFile(c.mySet, c.myLevels, progress));
        EXPECT_EQ(bytesOf(progress.myLevelCompleted), completed);
        EXPECT_EQ(bytesOf(progress.myLevelUnlocked), unlocked);
        EXPECT_EQ(bytesOf(progress.myLevelMastered), mastered);
    }
    // Five saves leave three files, as three of the cases share save2.
    EXPECT_EQ(listing(), std::set<std::string>({"save1", "save2", "save3"}));
}

// Unlike the settings, a missing progress file still makes the load return true, with defaults
// filled in.
TEST_F(SaveFiles, ProgressWithoutAFileOpensTheFirstThreeLevels)
{
    // The same object goes through all the loads, so each one must replace the arrays and their
    // lengths: 14, 2, 0, then 13.
    LevelProgress progress;
    ASSERT_TRUE(loadProgressFile(0, 14, progress));
    std::vector<uint8_t> open(14);
    open[0] = open[1] = open[2] = 1;
    EXPECT_EQ(bytesOf(progress.myLevelUnlocked), open);
    EXPECT_EQ(bytesOf(progress.myLevelCompleted), std::vector<uint8_t>(14));
    EXPECT_EQ(bytesOf(progress.myLevelMastered), std::vector<uint8_t>(14));

    // A set of fewer than three levels opens only those it has.
    ASSERT_TRUE(loadProgressFile(1, 2, progress));
    EXPECT_EQ(bytesOf(progress.myLevelUnlocked), std::vector<uint8_t>({1, 1}));
    ASSERT_TRUE(loadProgressFile(1, 0, progress));
    EXPECT_EQ(progress.myLevelUnlocked.length(), 0);

    // A short file: what is missing reads as zero, nothing is unlocked by default.
    plant("save3", {1, 0, 1});
    // The three planted bytes all fall in the completed part. Because the file exists, the default
    // of three open levels does not apply.
    ASSERT_TRUE(loadProgressFile(2, 13, progress));
    EXPECT_EQ(*progress.myLevelCompleted.at(0), 1);
    EXPECT_EQ(*progress.myLevelCompleted.at(2), 1);
    EXPECT_EQ(bytesOf(progress.myLevelUnlocked), std::vector<uint8_t>(13));
}

// All three arrays must have the same length, and not zero. A refused save must leave the existing
// file as it was.
TEST_F(SaveFiles, AnEmptyOrUnevenProgressIsRefusedAndDeletesNothing)
{
    plant("save1", Bytes(42, 1));
    EXPECT_FALSE(saveProgressFile(0, ByteArray(), ByteArray(), ByteArray()));
    EXPECT_FALSE(saveProgressFile(0, flags({1, 1}), flags({1}), flags({1, 1})));
    EXPECT_EQ(contents("save1"), Bytes(42, 1));
}

// Fails one system call of the save at a time, from creating the file to moving it into place.
// Whichever step fails, save0 must keep its old bytes and be the only file left.
TEST_F(SaveFiles, AFailedSaveKeepsThePreviousBytesAndLeavesNoTemporaryFile)
{
    GameSettings settings;
    ASSERT_TRUE(saveSettingsFile(settings));
    const Bytes before = contents("save0");
    // Fixes the starting bytes: vibration on and everything else zero. The changes below would
    // alter bytes 0 and 2 if a failed save got through.
    ASSERT_EQ(before, Bytes({1, 0, 0, 0, 0, 0, 0, 0}));
    settings.myVibrationOn = false;
    settings.myCompletedTheme0 = true;
    for (CeCall call : {CeCall_CreateFile, CeCall_WriteFile, CeCall_FlushFileBuffers, CeCall_MoveFile}) {
        ceInjectFault(call, 112 /* disk full */, -1);
        EXPECT_FALSE(saveSettingsFile(settings)) << "call " << call;
        // Cleared in each round, so the next one tests its own call alone.
        ceClearFaults();
        EXPECT_EQ(contents("save0"), before) << "call " << call;
        EXPECT_EQ(listing(), std::set<std::string>({"save0"})) << "call " << call;
    }
    ceInjectFault(CeCall_WriteFile, 112, -1);
    // No save2 exists yet, so this failed first save must not leave a new file behind, not even a
    // partial one.
    EXPECT_FALSE(saveProgressFile(1, flags({1}), flags({1}), flags({1})));
    ceClearFaults();
    EXPECT_EQ(listing(), std::set<std::string>({"save0"}));
}

}  // namespace

namespace {

// Every allocation of a save may fail in turn: the save then says so and the old file stays.
TEST_F(SaveFiles, RunningOutOfMemoryNeverDamagesTheOldFiles)
{
    // The old files are all ones and the new settings all zeros, so a partly replaced file would
    // match neither expectation.
    plant("save0", {1, 1, 1, 1, 1, 1, 1, 1});
    plant("save1", Bytes(6, 1));
    GameSettings settings;
    settings.myVibrationOn = false;
    // n chooses the allocation that fails. If a save makes k allocations, rounds 0 to k - 1 fail
    // and round k runs to the end and leaves the loop.
    for (int32_t n = 0;; ++n) {
        bool saved = false;
        bool fired = false;
        {
            // The guard covers the save alone, and fired() has to be read before the guard goes
            // out of scope.
            MemFailGuard guard(n);
            saved = saveSettingsFile(settings);
            fired = guard.fired();
        }
        // No allocation failed in this round, so the save must have succeeded. This is the only
        // way out of the loop.
        if (!fired) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(contents("save0"), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
            break;
        }
        EXPECT_FALSE(saved) << "allocation " << n;
        EXPECT_EQ(contents("save0"), Bytes(8, 1)) << "allocation " << n;
    }
    // Both arrays are built before the guard exists, so their own allocations do not count among
    // those made to fail.
    const ByteArray none = flags({0, 0});
    const ByteArray open = flags({1, 1});
    for (int32_t n = 0;; ++n) {
        bool saved = false;
        bool fired = false;
        {
            MemFailGuard guard(n);
            saved = saveProgressFile(0, none, open, none);
            fired = guard.fired();
        }
        if (!fired) {
            EXPECT_TRUE(saved);
            // Two levels give three pairs: completed 0, 0, unlocked 1, 1 and mastered 0, 0.
            EXPECT_EQ(contents("save1"), Bytes({0, 0, 1, 1, 0, 0}));
            break;
        }
        EXPECT_FALSE(saved) << "allocation " << n;
        EXPECT_EQ(contents("save1"), Bytes(6, 1)) << "allocation " << n;
    }
    // Checked after both loops, so a temporary file left by a failed round and never removed would
    // show here.
    EXPECT_EQ(listing(), std::set<std::string>({"save0", "save1"}));
}

}  // namespace
