// The help and tutorial texts name the soft keys as the game binds them. The binding is found by
// playing: the first level of the first set is entered through the real program entry, and each
// soft key, pressed by the virtual key that the platform's key table maps to it, is watched for
// what it does (closing the intro, opening the skill panel, pausing); the soft-key bar of the
// play state must show an icon on the side of each key. Then every text that tells the player to
// press a key for one of these must name that key's side and its desktop key (F1, F2, ...), and
// neither of the other key, in English and in German.
#include "tests/level/game/whole_game_fixture.h"
#include "tests/tools/solution_script.h"

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// The first virtual key that the fixed key table maps to the engine key code, 0 for none.
UINT virtualKeyOf(int32_t code)
{
    for (UINT vk = 1; vk < 256; ++vk)
        if (fixedKeyCode(static_cast<uint16_t>(vk)) == code)
            return vk;
    return 0;
}

// The name a desktop keyboard gives a virtual key: the function keys F1 to F24.
std::string keyName(UINT vk) { return vk >= 0x70 && vk <= 0x87 ? "F" + std::to_string(vk - 0x70 + 1) : "?"; }

// The texts of one language source: the text id to the text, as written.
std::map<uint32_t, std::string> readTexts(const std::string& path)
{
    std::map<uint32_t, std::string> texts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line[0] == '@')
            continue;
        std::istringstream fields(line);
        std::string id;
        fields >> id;
        std::string rest;
        std::getline(fields, rest);
        texts[static_cast<uint32_t>(std::stoul(id, nullptr, 16))] = rest;
    }
    return texts;
}

std::string lowerCase(std::string text)
{
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Whether the text holds the word (any case) with no letter or digit right before or after it.
bool containsWord(const std::string& text, const std::string& anyCase)
{
    const std::string lower = lowerCase(text);
    const std::string word = lowerCase(anyCase);
    size_t at = lower.find(word);
    while (at != std::string::npos) {
        const size_t end = at + word.size();
        const bool startOk = at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]));
        const bool endOk = end >= lower.size() || !std::isalnum(static_cast<unsigned char>(lower[end]));
        if (startOk && endOk)
            return true;
        at = lower.find(word, at + 1);
    }
    return false;
}

class KeyNamesGameTest : public WholeGameTest {};

}  // namespace

TEST_F(KeyNamesGameTest, TheHelpAndTutorialTextsNameTheSoftKeysAsTheGameBindsThem)
{
    const UINT leftVk = virtualKeyOf(KeyCode_SoftLeft);
    const UINT rightVk = virtualKeyOf(KeyCode_SoftRight);
    ASSERT_NE(leftVk, 0u);
    ASSERT_NE(rightVk, 0u);

    bootToMenu();
    enterFirstLevel(false);
    // What each soft key does in the level: 0 nothing seen yet, else the key's code.
    int32_t startKey = 0;
    int32_t panelKey = 0;
    int32_t pauseKey = 0;
    int32_t phase = 0;
    DWORD pressedAt = 0;
    bool iconsOnBothSides = false;
    const auto press = [&](UINT vk) {
        pressedAt = systemTickCount();
        ceHeadlessKey(pressedAt + 5, vk, true);
        ceHeadlessKey(pressedAt + 10, vk, false);
    };
    // Each key in turn, the right one first while it can change nothing but the pause.
    myScript.myPlayHook = [&](GameController& controller, LevelWorld& w) {
        if (systemTickCount() - pressedAt < 300)
            return;
        switch (phase) {
        case 0:  // the intro popup is up
            if (w.myIntroShowing) {
                press(leftVk);
                phase = 1;
            }
            break;
        case 1:
            if (!w.myIntroShowing) {
                startKey = KeyCode_SoftLeft;
                const KeyState* keys = controller.keyState();
                iconsOnBothSides =
                    keys != nullptr && !keys->softKeysSwapped() && keys->leftIcon() != -1 && keys->rightIcon() != -1;
            }
            press(leftVk);
            phase = 2;
            break;
        case 2:
            if (w.myPanelOpen)
                panelKey = KeyCode_SoftLeft;
            press(leftVk);  // closes the panel again
            phase = 3;
            break;
        case 3:
            if (!w.myPanelOpen) {
                press(rightVk);
                phase = 4;
            }
            break;
        default: break;
        }
    };
    step(GameFlowState_PauseMenu, {}, [&](GameController&) {
        if (phase == 4)
            pauseKey = KeyCode_SoftRight;
    });
    EXPECT_EQ(runProgram(60000), 0);
    ASSERT_EQ(startKey, KeyCode_SoftLeft) << "the left soft key does not close the level intro";
    ASSERT_EQ(panelKey, KeyCode_SoftLeft) << "the left soft key does not open the skill panel";
    ASSERT_EQ(pauseKey, KeyCode_SoftRight) << "the right soft key does not pause";
    EXPECT_TRUE(iconsOnBothSides) << "the play state's soft-key bar lacks an icon on a side";

    struct Language {
        const char* myFile;
        const char* myLeft;
        const char* myRight;
    };
    const Language languages[] = {{"en.txt", "left", "right"}, {"de.txt", "linke", "rechte"}};
    // The texts that tell the player to press a key, by what the key does.
    struct KeyText {
        uint32_t myId;
        int32_t myKey;
    };
    const KeyText keyTexts[] = {
        {0x21FF0191, panelKey},  // controls page: the skill panel
        {0x21FF02BD, pauseKey},  // controls page: the pause
        {0x21FF0334, startKey},  // level intro: start
        {0x21FF0326, panelKey},  // tutorial level 1: pick the dig skill
        {0x21FF0309, pauseKey},  // tutorial level 4: the pause
    };
    for (const Language& language : languages) {
        const std::string path = projectRoot() + "/content/texts/" + language.myFile;
        const std::map<uint32_t, std::string> texts = readTexts(path);
        ASSERT_FALSE(texts.empty()) << path;
        for (const KeyText& k : keyTexts) {
            const auto found = texts.find(k.myId);
            ASSERT_NE(found, texts.end()) << path << ": no text " << std::hex << k.myId;
            const std::string& text = found->second;
            const bool left = k.myKey == KeyCode_SoftLeft;
            const std::string side = left ? language.myLeft : language.myRight;
            const std::string otherSide = left ? language.myRight : language.myLeft;
            const std::string name = keyName(left ? leftVk : rightVk);
            const std::string otherName = keyName(left ? rightVk : leftVk);
            EXPECT_TRUE(containsWord(text, side)) << path << ": \"" << text << "\" does not say " << side;
            EXPECT_FALSE(containsWord(text, otherSide)) << path << ": \"" << text << "\" says " << otherSide;
            EXPECT_TRUE(containsWord(text, name)) << path << ": \"" << text << "\" does not name " << name;
            EXPECT_FALSE(containsWord(text, otherName)) << path << ": \"" << text << "\" names " << otherName;
        }
    }
}
