// The program `quorvel` started in the background on the SDL backend under a virtual X server,
// on a fresh application directory with the generated archive, and the helpers the window tests
// share: the window's pixels against a headless frame, and a screenshot written as a PNG.
#pragma once

#include "tests/game/root/content_boot.h"

#include "tests/support/WindowShot.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

constexpr int32_t kScale = 2;

// The share of window pixels that show the frame's pixel (at a kScale-th of their position)
// within a small tolerance: the 16-bit screen widened to 24 bits may round either way. Only the
// frame's rows [top, bottom) count when bottom is above 0.
inline double matchShare(const BootFrame& frame, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height,
                         int32_t top = 0, int32_t bottom = 0)
{
    if (frame.myWidth <= 0 || width != static_cast<uint32_t>(frame.myWidth * kScale) ||
        height != static_cast<uint32_t>(frame.myHeight * kScale))
        return 0.0;
    const uint32_t firstRow = static_cast<uint32_t>(std::max(top, 0) * kScale);
    const uint32_t endRow = bottom > 0 ? std::min(height, static_cast<uint32_t>(bottom * kScale)) : height;
    if (endRow <= firstRow)
        return 0.0;
    size_t matching = 0;
    for (uint32_t wy = firstRow; wy < endRow; ++wy) {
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
    return static_cast<double>(matching) / (static_cast<double>(width) * (endRow - firstRow));
}

inline bool writeRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

class SdlProgramTest : public ContentBootTest {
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

    // On a loaded machine the window is mapped and drawn late and the boot's timers run on the
    // wall clock: reads the window back until it shows the headless run's main menu, or 90 seconds
    // pass, answering the sound question "no" with a real Return key each time it shows (again 3 s
    // after an answer: the key did not arrive). Returns the last picture's share of menu pixels.
    double waitForMenu(std::vector<uint8_t>& rgb, uint32_t& width, uint32_t& height, int32_t& answers)
    {
        double menuShare = 0.0;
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
            if (matchShare(myDriver.myQuestion, rgb, width, height) >= 0.97 &&
                std::chrono::steady_clock::now() - lastAnswer > std::chrono::seconds(3)) {
                lastAnswer = std::chrono::steady_clock::now();
                ++answers;
                sendKeys("Return");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return menuShare;
    }

    // Real key presses (xdotool key names, separated by spaces) into the focused window.
    static void sendKeys(const std::string& keys)
    {
        const std::string command =
            "timeout 10 xdotool search --sync --name '^quorvel$' windowfocus --sync key "
            "--delay 300 " +
            keys + " >/dev/null 2>&1";
        std::system(command.c_str());
    }

    std::filesystem::path myWindowDir;
    std::thread myProgram;
    int myProgramStatus = -1;
};
