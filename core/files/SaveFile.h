// Whole files, the safe save and the save slots.
//
// Each operation opens, transfers and closes through the file-system service (the one given, or
// the registered one when null; without a service every operation fails).
//
// The safe save never loses the previous file: it writes the new bytes to the target's own
// temporary file beside it (the target's path with ".tmp" added: "save0" is written as
// "save0.tmp"), flushes it, and then moves it over the target in one atomic replace. When the
// temporary file cannot be made, a write falls short, the flush fails or the replace fails, the
// call returns false and the target still holds its old bytes; the temporary file is removed in
// every case. A temporary file that a save cut short left behind is removed before the next save
// of its target (or the removal of the target) goes on.
//
// Save slot n is the file "save" + n in decimal in the data directory; the game uses 0 to 3.
#pragma once

#include "core/containers/Array.h"

#include <cstdint>

class FileSystem;

// True at once, touching nothing, for a null buffer or n = 0; else true when n bytes were read.
bool readFileBytes(const char16_t* path, void* buffer, uint32_t n, FileSystem* fileSystem = nullptr);
// False for a null buffer or n = 0; else true when the file was (re)created and n bytes written.
bool writeFileBytes(const char16_t* path, const void* buffer, uint32_t n, FileSystem* fileSystem = nullptr);
// Null data or n = 0 removes the file at path and returns true.
bool saveFileSafely(const char16_t* path, const void* data, uint32_t n, FileSystem* fileSystem = nullptr);

// The operations above on makeAppDirPath(name) or makeDataDirPath(name).
bool readAppFile(const char16_t* name, void* buffer, uint32_t n, FileSystem* fileSystem = nullptr);
bool readDataFile(const char16_t* name, void* buffer, uint32_t n, FileSystem* fileSystem = nullptr);
bool writeDataFile(const char16_t* name, const void* buffer, uint32_t n, FileSystem* fileSystem = nullptr);
bool saveDataFileSafely(const char16_t* name, const void* data, uint32_t n, FileSystem* fileSystem = nullptr);

// "save" + n in decimal, zero-terminated; out must hold 16 units.
void saveSlotName(int32_t n, char16_t* out);

bool saveSlotExists(int32_t n, FileSystem* fileSystem = nullptr);
// Removes the temporary file that a save of the slot, cut short, left beside it; the slot's own
// file stays as it is.
void removeSaveSlotLeftover(int32_t n, FileSystem* fileSystem = nullptr);
// Removes the slot's file and its temporary file.
void deleteSaveSlot(int32_t n, FileSystem* fileSystem = nullptr);
// The slot's bytes (an array of the file's size; empty when missing). Bytes that could not be
// read stay 0; callers test saveSlotExists first and check the length they need.
ByteArray readSaveSlot(int32_t n, FileSystem* fileSystem = nullptr);
// The safe save of the bytes under the slot's name; an empty array deletes the file (true).
// Taken by reference: a by-value copy that ran out of memory would arrive empty and delete the
// slot instead of saving it.
bool writeSaveSlot(int32_t n, const ByteArray& bytes, FileSystem* fileSystem = nullptr);
