// The nine resource classes and the data types that make them.
//
// The object factory picks the class from the data type of a resource's bytes (27 data types,
// registered by registerResourceTypes); the resource manager then calls the shell's load. Each
// class owns one payload: BmpReader, String, SpanRoutineSet, Surface, Palette, SoundData,
// DataBlob, U32List or ResourcePack.
//
// Bitmaps, surfaces, span-routine sets and palette contents belong to higher layers, which hand
// their operations in through setResourcePayloadHooks at start-up. Without a hook such a payload
// cannot be made or loaded and the load fails, as a data type without a class does.
#pragma once

#include "core/resources/Resource.h"

#include <cstdint>

class DataBlob;
class ResourcePack;
class SoundData;
class String;

constexpr uint32_t TypeId_BitmapResource = 0x824D74F7u;
constexpr uint32_t TypeId_TextResource = 0x012B7B64u;
constexpr uint32_t TypeId_SpanRoutineResource = 0xE61C2A06u;
constexpr uint32_t TypeId_SurfaceResource = 0x23441AF5u;
constexpr uint32_t TypeId_PaletteResource = 0x625FA174u;
constexpr uint32_t TypeId_SoundResource = 0x4F7F1773u;
constexpr uint32_t TypeId_BlobResource = 0xE70DDE7Du;
constexpr uint32_t TypeId_IntListResource = 0xE790BD00u;
constexpr uint32_t TypeId_PackResource = 0x35C14556u;

constexpr uint32_t TypeId_SpanRoutineSet = 0xD65E722Eu;
constexpr uint32_t TypeId_SoundData = 0x027B32F1u;
constexpr uint32_t DataType_OggVorbis = 0x32FD99E1u;
constexpr uint32_t DataType_Pcm16 = 0xFD94B3C1u;
constexpr uint32_t DataType_SpanRoutine = 0xF4E02223u;
constexpr uint32_t DataType_IntList = 0x69E5D35Cu;
constexpr uint32_t DataType_Pack = 0x69E4C505u;
constexpr uint32_t DataType_Bitmap = 0xB717945Fu;
constexpr uint32_t DataType_BitmapComposite = 0x107DD145u;
constexpr uint32_t DataType_PaletteLoadable = 0x40547DA2u;
constexpr uint32_t DataType_SoftwareTarget = 0x59EFBC42u;  // the off-screen render target

enum RenderBackend : int32_t {
    RenderBackend_Native = 1,
    RenderBackend_Software = 2,
};

// What the higher layers supply. Any member may be null.
struct ResourcePayloadHooks {
    Object* (*myCreateBmpReader)();
    bool (*myLoadBmpReader)(Object* reader, DataInput& stream);
    // createPlatformSurface (backend, for the display, variant).
    Object* (*myCreateSurface)(int32_t backend, bool forDisplay, int32_t variant);
    bool (*myLoadSurface)(Object* surface, DataInput& stream, uint32_t dataType);
    Object* (*myCreateSpanRoutineSet)();
    bool (*myLoadSpanRoutineSet)(Object* set, DataInput& stream, uint32_t dataType);
    bool (*myLoadPalette)(Palette& palette, DataInput& stream, uint32_t dataType);
};

// Replaces the hooks (null: none).
void setResourcePayloadHooks(const ResourcePayloadHooks* hooks);
const ResourcePayloadHooks& resourcePayloadHooks();

// A new, empty span-routine set for RenderBackend_Software; null for any other backend, without
// a hook, or when memory runs out.
Object* createSpanRoutineSet(int32_t backend);

// Registers the 27 data types with the object factory; false when its table is full.
bool registerResourceTypes();
// Takes the 27 data types out of the factory again.
void unregisterResourceTypes();

class BitmapResource : public Resource {
public:
    BitmapResource();
    ~BitmapResource() override;
    void unload() override;
    uint32_t payloadSize() const override;
    void* payload() const override { return myReader; }
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override;

private:
    Object* myReader;
};

class TextResource : public Resource {
public:
    TextResource();
    ~TextResource() override;
    void unload() override;
    uint32_t payloadSize() const override;
    void* payload() const override { return myText; }
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override;
    String* text() const { return myText; }

private:
    String* myText;
};

class SpanRoutineResource : public Resource {
public:
    SpanRoutineResource();
    ~SpanRoutineResource() override;
    void unload() override;
    uint32_t payloadSize() const override { return 0; }
    void* payload() const override { return mySet; }
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override;

private:
    Object* mySet;
};

class SurfaceResource : public Resource {
public:
    SurfaceResource();
    ~SurfaceResource() override;
    void unload() override;
    uint32_t payloadSize() const override { return 0; }
    void* payload() const override { return mySurface; }
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override;
    // The backend and variant of a surface data type; false for another data type.
    static bool surfaceKind(uint32_t dataType, int32_t* backend, int32_t* variant);

private:
    Object* mySurface;
};

class PaletteResource : public Resource {
public:
    PaletteResource();
    ~PaletteResource() override;
    void unload() override;
    uint32_t payloadSize() const override;
    void* payload() const override { return myPalette; }
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override;
    Palette* palette() const { return myPalette; }

private:
    Palette* myPalette;
};

class SoundResource : public Resource {
public:
    SoundResource();
    ~SoundResource() override;
    void unload() override;
    uint32_t payloadSize() const override;
    void* payload() const override;
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override;
    SoundData* sound() const { return mySound; }

private:
    SoundData* mySound;
};

class BlobResource : public Resource {
public:
    BlobResource();
    ~BlobResource() override;
    void unload() override;
    uint32_t payloadSize() const override;
    void* payload() const override { return myBlob; }
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override;
    DataBlob* blob() const { return myBlob; }

private:
    DataBlob* myBlob;
};

class IntListResource : public Resource {
public:
    IntListResource();
    ~IntListResource() override;
    void unload() override;
    uint32_t payloadSize() const override;
    void* payload() const override { return myList; }
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override;
    U32List* list() const { return myList; }

private:
    U32List* myList;
};

class PackResource : public Resource {
public:
    PackResource();
    ~PackResource() override;
    void unload() override;
    uint32_t payloadSize() const override;
    void* payload() const override { return myPack; }
    int32_t load(uint32_t id, DataInput* stream, uint32_t dataType) override;
    ResourcePack* pack() const { return myPack; }

private:
    ResourcePack* myPack;
};

// The DataBlob of a resource whose payload is one (a blob or a sound), else null.
DataBlob* resourceBlob(Resource* resource);
// The ResourcePack of a pack resource, else null.
ResourcePack* resourcePack(Resource* resource);
