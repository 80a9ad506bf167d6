/*
 * Turns the settings and level progress into flat byte arrays and back, and moves them through the
 * save slots. Loading first asks whether the slot exists, then reads it whole and takes each byte
 * through a bounds check; saving builds the full array before a single write. Encoder and decoder
 * share no layout table, so a byte position changed in one must be changed in the other.
 */
#include "game/SaveFiles.h"

#include "core/files/SaveFile.h"

namespace {

uint8_t flag(bool value) { return value ? 1 : 0; }

// The length test comes first, so nothing is read past the end, nor through the pointer at all
// when length is 0.
bool byteAt(const uint8_t* bytes, int32_t length, int32_t i) { return i < length && bytes[i] != 0; }

}  // namespace

// Sets 0, 1 and 2 give slots 1, 2 and 3, while -1 or 7 gives 2, so no set number reaches the
// settings in slot 0.
int32_t progressSlot(int32_t set) { return set == 0 || set == 1 || set == 2 ? set + 1 : 2; }

void encodeSettings(const GameSettings& settings, uint8_t out[SettingsFileSize])
{
    out[0] = flag(settings.myVibrationOn);
    // The mode survives only as zero or nonzero: a mode of 2 comes back as 1.
    out[1] = flag(settings.myControlMode != 0);
    out[2] = flag(settings.myCompletedTheme0);
    out[3] = flag(settings.myCompletedTheme2);
    out[4] = flag(settings.myCompletedTheme1);
    out[5] = flag(settings.myMasteredTheme0);
    out[6] = flag(settings.myMasteredTheme2);
    out[7] = flag(settings.myMasteredTheme1);
}

void decodeSettings(const uint8_t* bytes, int32_t length, GameSettings& settings)
{
    settings.myVibrationOn = byteAt(bytes, length, 0);
    settings.myControlMode = byteAt(bytes, length, 1) ? 1 : 0;
    settings.myCompletedTheme0 = byteAt(bytes, length, 2);
    settings.myCompletedTheme2 = byteAt(bytes, length, 3);
    settings.myCompletedTheme1 = byteAt(bytes, length, 4);
    settings.myMasteredTheme0 = byteAt(bytes, length, 5);
    settings.myMasteredTheme2 = byteAt(bytes, length, 6);
    settings.myMasteredTheme1 = byteAt(bytes, length, 7);
}

bool loadSettingsFile(GameSettings& settings, FileSystem* fileSystem)
{
    if (!saveSlotExists(0, fileSystem)) {
        return false;
    }
    // Once the slot exists all eight fields are overwritten, even by a short read: an empty array
    // turns vibration off although its default is on.
    const ByteArray bytes = readSaveSlot(0, fileSystem);
    decodeSettings(bytes.data(), bytes.length(), settings);
    return true;
}

bool saveSettingsFile(const GameSettings& settings, FileSystem* fileSystem)
{
    ByteArray bytes(static_cast<int32_t>(SettingsFileSize));
    if (bytes.length() != static_cast<int32_t>(SettingsFileSize)) {
        return false;  // an empty array would delete the slot
    }
    encodeSettings(settings, bytes.data());
    return writeSaveSlot(0, bytes, fileSystem);
}

bool loadProgressFile(int32_t set, int32_t n, LevelProgress& progress, FileSystem* fileSystem)
{
    if (n < 0) {
        n = 0;
    }
    progress.myLevelCompleted.resize(n);
    progress.myLevelUnlocked.resize(n);
    progress.myLevelMastered.resize(n);
    if (progress.myLevelCompleted.length() != n || progress.myLevelUnlocked.length() != n ||
        progress.myLevelMastered.length() != n) {
        progress.myLevelCompleted.resize(0);
        progress.myLevelUnlocked.resize(0);
        progress.myLevelMastered.resize(0);
        return false;
    }
    const int32_t slot = progressSlot(set);
    if (!saveSlotExists(slot, fileSystem)) {
        for (int32_t i = 0; i < ProgressOpenLevels && i < n; ++i) {
            *progress.myLevelUnlocked.at(i) = 1;
        }
        return true;
    }
    const ByteArray bytes = readSaveSlot(slot, fileSystem);
    ByteArray* arrays[3] = {&progress.myLevelCompleted, &progress.myLevelUnlocked, &progress.myLevelMastered};
    for (int32_t a = 0; a < 3; ++a) {
        // Offsets depend on n: with 10 levels, level 2's unlocked flag is byte 1 * 10 + 2 = 12.
        // Read with n = 12, that byte would become level 0's.
        for (int32_t i = 0; i < n; ++i) {
            *arrays[a]->at(i) = flag(byteAt(bytes.data(), bytes.length(), a * n + i));
        }
    }
    return true;
}

bool saveProgressFile(int32_t set, const ByteArray& completed, const ByteArray& unlocked, const ByteArray& mastered,
                      FileSystem* fileSystem)
{
    const int32_t n = completed.length();
    if (n <= 0 || unlocked.length() != n || mastered.length() != n) {
        return false;
    }
    ByteArray bytes(3 * n);
    // A wrong length means the array could not be made; stopping here leaves the slot's present
    // file alone.
    if (bytes.length() != 3 * n) {
        return false;
    }
    const ByteArray* arrays[3] = {&completed, &unlocked, &mastered};
    for (int32_t a = 0; a < 3; ++a) {
        for (int32_t i = 0; i < n; ++i) {
            *bytes.at(a * n + i) = flag(*arrays[a]->at(i) != 0);
        }
    }
    return writeSaveSlot(progressSlot(set), bytes, fileSystem);
}
