// The program `quorvel` in a real (virtual) X window on the generated archive: the boot runs the
// same way as headless. The headless run first keeps the sound question's and the main menu's
// frames; then the program starts on the SDL backend at twice the display's size, its window is
// read back with import until it shows the question (answered "no" with a real Return key sent
// through xdotool) and then the main menu, compared pixel by pixel with the headless frames.
#include "tests/game/sdl/sdl_program.h"

namespace {

using MenuSdlTest = SdlProgramTest;

TEST_F(MenuSdlTest, TheWindowBootsToTheSameMainMenuAsTheHeadlessRun)
{
    ASSERT_EQ(runBoot(std::string()), 0);
    ASSERT_TRUE(myDriver.myAnswered);
    ASSERT_TRUE(myDriver.myCaptured);
    ceShutdown();

    ASSERT_TRUE(startProgram());
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    int32_t answers = 0;
    const double menuShare = waitForMenu(rgb, width, height, answers);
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
