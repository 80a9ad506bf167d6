// The real game root run by the real host on the headless substitute.
//
// Each test writes what the application directory should hold (QUORVEL_APP_DIR points at a
// scratch folder), schedules input on the test clock and runs the program entry. The root the
// host makes is a GameRoot whose controller records every event and tick that reaches it, with
// what the sound service showed at that moment.
#pragma once

#include "core/base/Clock.h"
#include "core/runtime/EventMessage.h"
#include "core/seams/SoundService.h"
#include "game/GameController.h"
#include "game/GameRoot.h"
#include "game/GameServices.h"
#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinCEHost.h"
#include "platform/wince/WinMain.h"
#include "tools/writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

struct ControllerCall {
    enum Kind { Event, Tick, Draw } myKind;
    uint32_t myId;
    int32_t myA;
    uint32_t myTime;
    bool myVibrating;  // the sound service's vibration when the call came
};

struct ControllerLog {
    std::vector<ControllerCall> myCalls;
    std::function<void(const ControllerCall&)> myOnEvent;

    std::vector<uint32_t> eventIds() const
    {
        std::vector<uint32_t> ids;
        for (const ControllerCall& call : myCalls) {
            if (call.myKind == ControllerCall::Event) {
                ids.push_back(call.myId);
            }
        }
        return ids;
    }
    std::vector<uint32_t> tickTimes() const { return times(ControllerCall::Tick); }
    std::vector<uint32_t> drawTimes() const { return times(ControllerCall::Draw); }
    std::vector<uint32_t> times(ControllerCall::Kind kind) const
    {
        std::vector<uint32_t> times;
        for (const ControllerCall& call : myCalls) {
            if (call.myKind == kind) {
                times.push_back(call.myTime);
            }
        }
        return times;
    }
};

inline ControllerLog*& controllerLog()
{
    static ControllerLog* log = nullptr;
    return log;
}

class RecordingController : public GameController {
public:
    bool onEvent(uint32_t eventId, int32_t a, int32_t b) override
    {
        record(ControllerCall::Event, eventId, a);
        return GameController::onEvent(eventId, a, b);
    }
    bool tick(int32_t elapsedMs) override
    {
        record(ControllerCall::Tick, 0, elapsedMs);
        return GameController::tick(elapsedMs);
    }
    bool draw() override
    {
        record(ControllerCall::Draw, 0, 0);
        return GameController::draw();
    }

private:
    void record(ControllerCall::Kind kind, uint32_t id, int32_t a)
    {
        ControllerLog* log = controllerLog();
        if (log == nullptr) {
            return;
        }
        SoundService* sound = findSoundService();
        log->myCalls.push_back(
            ControllerCall{kind, id, a, systemTickCount(), sound != nullptr && sound->isVibrating(0)});
        if (kind == ControllerCall::Event && log->myOnEvent) {
            log->myOnEvent(log->myCalls.back());
        }
    }
};

class RecordingRoot : public GameRoot {
protected:
    GameController* createController() override { return new (std::nothrow) RecordingController(); }
};

class RootTest : public ::testing::Test {
protected:
    static std::filesystem::path appDir() { return std::filesystem::path(QV_ROOT_APP_DIR); }

    void SetUp() override
    {
        std::filesystem::remove_all(appDir());
        std::filesystem::create_directories(appDir());
        ceShutdown();
        ASSERT_TRUE(ceInitialize(CeConfig()));
        controllerLog() = &myLog;
        setGameRootFactory([]() -> GameRootBase* { return new (std::nothrow) RecordingRoot(); });
        setKeyRemapSource(remapFromRoot);
    }

    void TearDown() override
    {
        ceShutdown();
        controllerLog() = nullptr;
        setGameRootFactory(nullptr);
        setKeyRemapSource(nullptr);
    }

    static void remapFromRoot(const GameRootBase* base, KeyRemap& out)
    {
        const GameRoot* root = dynamic_cast<const GameRoot*>(base);
        if (root != nullptr && root->keyRemapTable() != nullptr) {
            out.myPairs = root->keyRemapTable();
            out.myCount = root->keyRemapCount();
        }
        if (root != nullptr) {
            out.myNumpadDisabled = root->numpadDisabled();
        }
    }

    static void writeAppFile(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(appDir() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static void writeAppText(const std::string& name, const std::string& text)
    {
        writeAppFile(name, Bytes(text.begin(), text.end()));
    }

    // The smallest archive the game starts on: the renderer's span-routine sets and a directory.
    static Bytes smallArchive()
    {
        ArchiveWriter writer;
        EXPECT_TRUE(addImageSpanSets(writer, QV_SPAN_DIR));
        writer.addDirectory(DirectoryWriter());
        return writer.build();
    }
    static void writeSmallArchive() { writeAppFile("quorvel.big", smallArchive()); }

    // Runs the program entry; the window is closed at closeAt (0: not scheduled).
    static int runProgram(DWORD closeAt)
    {
        if (closeAt != 0) {
            ceHeadlessClose(closeAt);
        }
        WCHAR commandLine[] = u"";
        return WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), nullptr, commandLine, SW_SHOW);
    }

    // Runs the function on the loop's thread at that time, with the live root.
    void at(DWORD time, std::function<void(GameRoot&)> check)
    {
        myChecks.push_back(std::move(check));
        ceHeadlessCall(time, runCheck, &myChecks.back());
    }

    ControllerLog myLog;

private:
    static void runCheck(void* user)
    {
        auto* check = static_cast<std::function<void(GameRoot&)>*>(user);
        GameRoot* root = dynamic_cast<GameRoot*>(hostGameRoot());
        ASSERT_NE(root, nullptr);
        (*check)(*root);
    }

    // Stable addresses for the scheduled calls.
    std::deque<std::function<void(GameRoot&)>> myChecks;
};
