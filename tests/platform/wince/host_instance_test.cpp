// The single-instance checks across processes: while one program runs with its window, a second
// process of this test binary runs the program entry and must exit with 0 without creating a
// game root or a window of its own; and two programs over one application directory, started at
// once, never both run.
#include "host_stub_root.h"

#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/ceapi/ceWindow.h"
#include "platform/wince/WinMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A directory name of its own per binary and run, so parallel builds do not share one.
std::string uniqueSuffix()
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(std::hash<std::string>()(self)) + "-" + std::to_string(now);
}

const char kChildDirVariable[] = "QV_WINCE_SECOND_INSTANCE_DIR";

HINSTANCE programInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)); }

int runEntry()
{
    WCHAR commandLine[] = u"";
    return WinMain(programInstance(), nullptr, commandLine, SW_SHOW);
}

// The second process: started by the test below with the first one's instance directory.
TEST(HostInstance, SecondProcess)
{
    const char* dir = std::getenv(kChildDirVariable);
    if (dir == nullptr) {
        GTEST_SKIP() << "runs only as the second process of FirstProcessKeepsTheSecondOut";
    }
    CeConfig config;
    config.myInstanceDir = dir;
    ASSERT_TRUE(ceInitialize(config));
    StubRecorder recorder;
    stubRecorder() = &recorder;
    setGameRootFactory(StubRoot::create);
    ceHeadlessClose(100);  // should the check fail, the run still ends
    const int code = runEntry();
    setGameRootFactory(nullptr);
    stubRecorder() = nullptr;
    ceShutdown();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(recorder.myCalls.empty()) << "the second process made a game root";
    std::ofstream(std::filesystem::path(dir) / "second-done") << code;
}

struct Launch {
    std::string myCommand;
    int myStatus = -1;
};

TEST(HostInstance, FirstProcessKeepsTheSecondOut)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quorvel-instance-" + uniqueSuffix());
    std::filesystem::create_directories(dir);
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");

    CeConfig config;
    config.myInstanceDir = dir.string();
    ASSERT_TRUE(ceInitialize(config));
    StubRecorder recorder;
    stubRecorder() = &recorder;
    setGameRootFactory(StubRoot::create);

    Launch launch;
    launch.myCommand = std::string(kChildDirVariable) + "='" + dir.string() + "' '" + self.string() +
                       "' --gtest_filter=HostInstance.SecondProcess >/dev/null 2>'" + (dir / "second-stderr").string() +
                       "'";
    // The second process starts during the first tick, while the first window exists.
    ceHeadlessCall(
        25,
        [](void* user) {
            Launch* self = static_cast<Launch*>(user);
            self->myStatus = std::system(self->myCommand.c_str());
        },
        &launch);
    ceHeadlessClose(45);
    EXPECT_EQ(runEntry(), 0);
    setGameRootFactory(nullptr);
    stubRecorder() = nullptr;
    ceShutdown();

    EXPECT_EQ(launch.myStatus, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "second-done"));
    EXPECT_FALSE(recorder.events().empty());
    // The second program says why it ends, and where the first one's window lock lives.
    std::ifstream said(dir / "second-stderr");
    const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("quorvel: the game is already open"), std::string::npos) << text;
    EXPECT_NE(text.find("window lock " + dir.string() + "/"), std::string::npos) << text;
    EXPECT_NE(text.find("QUORVEL_INSTANCE_DIR"), std::string::npos) << text;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The program entry over a shared application directory, started by the test below: a run
// that gets a game root holds it for a tenth of a second of real time and writes when it held
// it (the monotonic clock is shared by all processes) and how often it was asked to the front;
// a run that is turned away writes that it was.
const char kProgramDirVariable[] = "QV_WINCE_PROGRAM_DIR";

long long monotonicMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(HostInstance, ProgramChild)
{
    const char* dir = std::getenv(kProgramDirVariable);
    if (dir == nullptr) {
        GTEST_SKIP() << "runs only as a child of TwoProgramsStartedAtOnceNeverBothRun";
    }
    StubRecorder recorder;
    stubRecorder() = &recorder;
    setGameRootFactory(StubRoot::create);
    long long start = 0;
    long long end = 0;
    int32_t fronts = 0;
    recorder.myOnTick = [&] {
        if (start == 0) {
            start = monotonicMicros();
        }
        fronts = ceHeadlessFrontRequests();
        if (monotonicMicros() - start >= 100000) {
            end = monotonicMicros();
            platformServices()->quit(0);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    char name[] = "quorvel";
    char* argv[] = {name, nullptr};
    const int code = ceRunWinMain(1, argv, WinMain);
    setGameRootFactory(nullptr);
    stubRecorder() = nullptr;
    const std::string self = std::to_string(getpid());
    if (start == 0) {
        std::ofstream(std::filesystem::path(dir) / ("refused-" + self)) << code;
    } else {
        std::ofstream(std::filesystem::path(dir) / ("ran-" + self)) << start << " " << end << " " << fronts;
    }
    EXPECT_EQ(code, 0);
}

// Two programs over one application directory, started at the same moment, 50 times: never do
// both hold a game root at once, the one turned away ends with 0 without a root, and the one
// that runs is asked to the front by it.
TEST(HostInstance, TwoProgramsStartedAtOnceNeverBothRun)
{
    const std::filesystem::path base = std::filesystem::temp_directory_path() / ("quorvel-pairs-" + uniqueSuffix());
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    int32_t refusals = 0;
    int32_t fronts = 0;
    for (int pair = 0; pair < 50; ++pair) {
        SCOPED_TRACE(pair);
        const std::filesystem::path dir = base / std::to_string(pair);
        std::filesystem::create_directories(dir);
        const std::string one = "timeout 20 env " + std::string(kProgramDirVariable) + "='" + dir.string() +
                                "' QUORVEL_APP_DIR='" + dir.string() + "' QUORVEL_BACKEND=headless '" + self.string() +
                                "' --gtest_filter=HostInstance.ProgramChild >/dev/null 2>&1";
        const std::string both = "(" + one + "; echo $? > '" + dir.string() + "/status-a') & (" + one +
                                 "; echo $? > '" + dir.string() + "/status-b') & wait";
        ASSERT_EQ(std::system(both.c_str()), 0);
        std::vector<std::pair<long long, long long>> runs;
        int32_t turnedAway = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            std::ifstream in(entry.path());
            if (name.rfind("status-", 0) == 0) {
                int status = -1;
                in >> status;
                EXPECT_EQ(status, 0) << name;
            } else if (name.rfind("refused-", 0) == 0) {
                ++turnedAway;
            } else if (name.rfind("ran-", 0) == 0) {
                long long start = 0, end = 0;
                int32_t asked = 0;
                in >> start >> end >> asked;
                runs.emplace_back(start, end);
                fronts += asked;
            }
        }
        ASSERT_EQ(runs.size() + static_cast<size_t>(turnedAway), 2u);
        if (runs.size() == 2) {
            // Both ran: only one after the other.
            EXPECT_TRUE(runs[0].second <= runs[1].first || runs[1].second <= runs[0].first);
        }
        refusals += turnedAway;
    }
    // Started together, the second nearly always finds the first still running.
    EXPECT_GT(refusals, 0);
    EXPECT_GT(fronts, 0);
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

}  // namespace
