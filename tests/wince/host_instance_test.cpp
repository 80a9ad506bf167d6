// The single-instance check across processes: while one program runs with its window, a second
// process of this test binary runs the program entry and must exit with 0 without creating a
// game root or a window of its own.
#include "host_stub_root.h"

#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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
                       "' --gtest_filter=HostInstance.SecondProcess >/dev/null 2>&1";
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
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
