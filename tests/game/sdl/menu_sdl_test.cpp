// The program `quorvel` in a real (virtual) X window on the generated archive: the boot runs the
// same way as headless. The headless run first keeps the sound question's and the main menu's
// frames; then the program starts on the SDL backend at twice the display's size, its window is
// read back with import until it shows the question (answered "no" with a real Return key sent
// through xdotool) and then the main menu, compared pixel by pixel with the headless frames.
#include "tests/game/root/content_boot.h"

#include "tests/support/WindowShot.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr int32_t kScale = 2;

// The share of window pixels that show the frame's pixel (at a kScale-th of their position)
// within a small tolerance: the 16-bit screen widened to 24 bits may round either way.
double matchShare(const BootFrame& frame, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    if (frame.myWidth <= 0 || width != static_cast<uint32_t>(frame.myWidth * kScale) ||
        height != static_cast<uint32_t>(frame.myHeight * kScale))
        return 0.0;
    size_t matching = 0;
    for (uint32_t wy = 0; wy < height; ++wy) {
        for (uint32_t wx = 0; wx < width; ++wx) {
            const uint16_t c = frame.myPixels[(wy / kScale) * static_cast<size_t>(frame.myWidth) + wx / kScale];
            const int32_t expected[3] = {((c >> 11) & 31) * 255 / 31, ((c >> 5) & 63) * 255 / 63, (c & 31) * 255 / 31};
            const uint8_t* p = &rgb[(static_cast<size_t>(wy) * width + wx) * 3];
            bool same = true;
            for (int32_t i = 0; i < 3; ++i)
                same = same && std::abs(static_cast<int32_t>(p[i]) - expected[i]) <= 8;
            matching += same ? 1 : 0;
        }
    }
    return static_cast<double>(matching) / (static_cast<double>(width) * height);
}

bool writeRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

class MenuSdlTest : public ContentBootTest {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xdotool";
        if (std::system("command -v import >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no import";
        ContentBootTest::SetUp();
    }

    void TearDown() override
    {
        stopProgram();
        ContentBootTest::TearDown();
    }

    // Starts the program in the background on a fresh application directory of its own.
    bool startProgram()
    {
        myWindowDir = appDir().parent_path() / "sdl_window";
        std::filesystem::remove_all(myWindowDir);
        std::filesystem::create_directories(myWindowDir);
        if (!copyArchive(myWindowDir))
            return false;
        const std::string dir = myWindowDir.string();
        // The script's pid is the run's `timeout` (exec), which passes a stop signal on.
        std::ofstream script(myWindowDir / "run.sh");
        script << "echo $$ > '" << dir << "/pid'\n"
               << "exec timeout 120 env QUORVEL_BACKEND=sdl QUORVEL_SCALE=" << kScale << " QUORVEL_APP_DIR='" << dir
               << "' QUORVEL_INSTANCE_DIR='" << dir << "' SDL_AUDIODRIVER=dummy '" << QV_QUORVEL_PROGRAM << "' > '"
               << dir << "/output.txt' 2>&1\n";
        script.close();
        const std::string wrapped = "sh '" + dir + "/run.sh'";
        myProgram = std::thread([this, wrapped] { myProgramStatus = std::system(wrapped.c_str()); });
        return true;
    }

    void stopProgram()
    {
        if (!myProgram.joinable())
            return;
        std::ifstream in(myWindowDir / "pid");
        long pid = 0;
        // The pid file is written at once; the program ends on its own within its time limit.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(in >> pid) && std::chrono::steady_clock::now() < deadline) {
            in.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            in.seekg(0);
        }
        if (pid > 0)
            std::system(("kill -TERM " + std::to_string(pid) + " 2>/dev/null").c_str());
        myProgram.join();
    }

    std::string programOutput() const
    {
        std::ifstream in(myWindowDir / "output.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path myWindowDir;
    std::thread myProgram;
    int myProgramStatus = -1;
};

TEST_F(MenuSdlTest, TheWindowBootsToTheSameMainMenuAsTheHeadlessRun)
{
    ASSERT_EQ(runBoot(std::string()), 0);
    ASSERT_TRUE(myDriver.myAnswered);
    ASSERT_TRUE(myDriver.myCaptured);
    ceShutdown();

    ASSERT_TRUE(startProgram());
    // On a loaded machine the window is mapped and drawn late and the boot's timers run on the
    // wall clock: read the window back until it shows the menu, or 90 seconds pass.
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    double menuShare = 0.0;
    int32_t answers = 0;
    auto lastAnswer = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!readWindowPixels("quorvel", rgb, width, height)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        menuShare = matchShare(myDriver.myMenu, rgb, width, height);
        if (menuShare >= 0.97)
            break;
        // The question again after an answer: the key did not arrive; send another after 3 s.
        if (matchShare(myDriver.myQuestion, rgb, width, height) >= 0.97 &&
            std::chrono::steady_clock::now() - lastAnswer > std::chrono::seconds(3)) {
            lastAnswer = std::chrono::steady_clock::now();
            ++answers;
            std::system(
                "timeout 10 xdotool search --sync --name '^quorvel$' windowfocus --sync key Return "
                ">/dev/null 2>&1");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!rgb.empty()) {
        EXPECT_TRUE(writeRgbPng(QV_MENU_SHOT_PNG, rgb, width, height));
    }
    ASSERT_EQ(width, static_cast<uint32_t>(myDriver.myMenu.myWidth * kScale)) << programOutput();
    ASSERT_EQ(height, static_cast<uint32_t>(myDriver.myMenu.myHeight * kScale)) << programOutput();
    EXPECT_GE(answers, 1) << "the window never showed the sound question";
    // All but the pulsing selection markers (well under 1% of the window) as headless.
    EXPECT_GE(menuShare, 0.97) << "see " << QV_MENU_SHOT_PNG;
}

}  // namespace
