// A stub game root for the host's tests: it records every call it receives, with the test
// clock's time, into a recorder that outlives it (the host deletes its root), and can be told to
// fail its init or to act on a given event.
#pragma once

#include "core/base/Memory.h"
#include "core/base/Clock.h"
#include "core/runtime/GameRootBase.h"
#include "platform/wince/KeyMap.h"
#include "core/seams/PlatformServices.h"
#include "platform/wince/WinCEHost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct StubCall {
    enum Kind { Init, Event, Tick, Shutdown, Destroyed } myKind;
    uint32_t myId;
    int32_t myA;
    int32_t myB;
    uint32_t myTime;  // the engine's tick count when the call came
};

struct StubRecorder {
    std::vector<StubCall> myCalls;
    int32_t myInitResult = 0;
    bool myMakeRoot = true;
    // Called for every event after it is recorded.
    std::function<void(const StubCall&)> myOnEvent;
    std::function<void()> myOnTick;
    // The remap table the root hands the host.
    std::vector<KeyRemapPair> myRemap;
    std::vector<const KeyRemapPair*> myRemapPointers;
    bool myNumpadDisabled = false;
    // What the root saw of the platform while it ran.
    bool myServicesAtInit = false;
    bool myServicesAtShutdown = false;
    // Where a pixel block allocated during init landed.
    uintptr_t myPixelBlockAtInit = 0;

    std::vector<StubCall> events() const
    {
        std::vector<StubCall> out;
        for (const StubCall& call : myCalls) {
            if (call.myKind == StubCall::Event) {
                out.push_back(call);
            }
        }
        return out;
    }
    std::vector<StubCall> eventsWithId(uint32_t id) const
    {
        std::vector<StubCall> out;
        for (const StubCall& call : events()) {
            if (call.myId == id) {
                out.push_back(call);
            }
        }
        return out;
    }
    std::vector<uint32_t> tickTimes() const
    {
        std::vector<uint32_t> out;
        for (const StubCall& call : myCalls) {
            if (call.myKind == StubCall::Tick) {
                out.push_back(call.myTime);
            }
        }
        return out;
    }
};

inline StubRecorder*& stubRecorder()
{
    static StubRecorder* recorder = nullptr;
    return recorder;
}

class StubRoot : public GameRootBase {
public:
    explicit StubRoot(StubRecorder& recorder) : myRecorder(recorder) {}
    ~StubRoot() override { record(StubCall::Destroyed, 0, 0, 0); }

    int32_t init() override
    {
        record(StubCall::Init, 0, 0, 0);
        myRecorder.myServicesAtInit = platformServices() != nullptr;
        void* block = memAllocBytes(64);
        myRecorder.myPixelBlockAtInit = reinterpret_cast<uintptr_t>(block);
        memFreeBlock(block);
        return myRecorder.myInitResult;
    }
    void shutdown() override
    {
        record(StubCall::Shutdown, 0, 0, 0);
        myRecorder.myServicesAtShutdown = platformServices() != nullptr;
    }
    void tick() override
    {
        record(StubCall::Tick, 0, 0, 0);
        if (myRecorder.myOnTick) {
            myRecorder.myOnTick();
        }
    }
    void onEvent(uint32_t eventId, int32_t a, int32_t b) override
    {
        record(StubCall::Event, eventId, a, b);
        if (myRecorder.myOnEvent) {
            myRecorder.myOnEvent(myRecorder.myCalls.back());
        }
    }
    void update() override {}
    void draw() override {}

    static GameRootBase* create()
    {
        StubRecorder* recorder = stubRecorder();
        if (recorder == nullptr || !recorder->myMakeRoot) {
            return nullptr;
        }
        return new StubRoot(*recorder);
    }

    static void remapSource(const GameRootBase*, KeyRemap& out)
    {
        StubRecorder* recorder = stubRecorder();
        if (recorder == nullptr) {
            return;
        }
        recorder->myRemapPointers.clear();
        for (const KeyRemapPair& pair : recorder->myRemap) {
            recorder->myRemapPointers.push_back(&pair);
        }
        out.myPairs = recorder->myRemapPointers.data();
        out.myCount = static_cast<int32_t>(recorder->myRemapPointers.size());
        out.myNumpadDisabled = recorder->myNumpadDisabled;
    }

private:
    void record(StubCall::Kind kind, uint32_t id, int32_t a, int32_t b)
    {
        myRecorder.myCalls.push_back(StubCall{kind, id, a, b, systemTickCount()});
    }

    StubRecorder& myRecorder;
};
