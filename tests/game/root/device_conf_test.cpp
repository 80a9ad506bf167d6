// "device.conf" and "softkey.conf" as the root reads them from the application directory: the
// remap lines, the three switches, the five texts, the soft-key positions, CR handling, unknown
// keys, and crafted files with over-long names, texts and remap counts.
#include "root_fixture.h"

#include <algorithm>

namespace {

class ConfTest : public RootTest {
protected:
    // A root that has only its service map: enough for the readers and their file system.
    struct ConfRoot {
        ConfRoot()
        {
            setGameRootBaseInstance(&myRoot);
            myRoot.createServiceMap(20, 20, true);
        }
        GameRoot myRoot;
    };

    static std::u16string text(const char16_t* value) { return value != nullptr ? std::u16string(value) : u"<null>"; }
};

struct Remap {
    uint16_t myVirtualKey;
    uint16_t myKeyCode;
    bool operator==(const Remap& other) const
    {
        return myVirtualKey == other.myVirtualKey && myKeyCode == other.myKeyCode;
    }
};

std::vector<Remap> remaps(const GameRoot& root)
{
    std::vector<Remap> out;
    for (int32_t i = 0; root.keyRemapTable() != nullptr && i < root.keyRemapCount(); ++i) {
        const KeyRemapPair* pair = root.keyRemapTable()[i];
        out.push_back(pair != nullptr ? Remap{pair->myVirtualKey, pair->myKeyCode} : Remap{0xFFFF, 0xFFFF});
    }
    return out;
}

TEST_F(ConfTest, DeviceConfRemapsSwitchesAndTexts)
{
    struct Case {
        const char* myName;
        std::string myFile;
        std::vector<Remap> myRemaps;
        bool myExitOnClamshell;
        bool myNumpadDisabled;
        bool myVibrationDisabled;
        std::u16string myVersion;  // "<null>" when not configured
    };
    const std::vector<Case> cases = {
        {"count 0, then a switch", "REMAPS=0\nDISABLE_NUMPAD=1\n", {}, true, true, false, u"<null>"},
        {"two remaps, then settings",
         "REMAPS=2\nKEY_DOWN=0x28\nKEY_1=0x31\nDISABLE_VIBRATION=1\n",
         {{0x28, KeyCode_Down}, {0x31, 49}},
         true,
         false,
         true,
         u"<null>"},
        {"key code table",
         "N=12\nA0=0x10\nSOFT1=0x11\nSOFT2=0x12\nK_2=0x13\nK7=0x14\nEND=0x15\nNONE=0x16\nHASH=0x17\n"
         "BACK=0x18\nSELECTN=0x19\nUP=0x1A\nLEFT=0x1B\n",
         {{0x10, 48},
          {0x11, KeyCode_SoftLeft},
          {0x12, KeyCode_SoftRight},
          {0x13, 50},
          {0x14, 55},
          {0x15, KeyCode_End},
          {0x16, 0},
          {0x17, KeyCode_Pound},
          {0x18, KeyCode_Back},
          {0x19, KeyCode_Select},
          {0x1A, KeyCode_Up},
          {0x1B, KeyCode_Left}},
         true,
         false,
         false,
         u"<null>"},
        {"star, right, an unknown last character and a one-character name",
         "N=4\nSTAR=0x1C\nRIGHT=0x1D\nKEYQ=0x1E\n1=0x1F\n",
         {{0x1C, KeyCode_Star}, {0x1D, KeyCode_Right}, {0x1E, 0}, {0x1F, KeyCode_SoftLeft}},
         true,
         false,
         false,
         u"<null>"},
        {"more records than lines: the rest map nothing",
         "N=3\nKEY_DOWN=0x28\n",
         {{0x28, KeyCode_Down}, {0, 0}, {0, 0}},
         true,
         false,
         false,
         u"<null>"},
        {"a value without hex digits", "N=1\nKEY_UP=0\n", {{0, KeyCode_Up}}, true, false, false, u"<null>"},
        {"exit on clamshell cleared by '0'", "N=0\nEXIT_ON_CLAMSHELL=0\n", {}, false, false, false, u"<null>"},
        {"any other byte sets a switch",
         "N=0\nEXIT_ON_CLAMSHELL=0\nEXIT_ON_CLAMSHELL=N\n",
         {},
         true,
         false,
         false,
         u"<null>"},
        {"no final line end", "N=0\nVERSION_NUMBER=1.2.3", {}, true, false, false, u"1.2.3"},
        {"CR LF lines",
         "N=1\r\nKEY_DOWN=0x28\r\nDISABLE_NUMPAD=1\r\nVERSION_NUMBER=2.0\r\nDISABLE_VIBRATION=1\r\n",
         {{0x28, KeyCode_Down}},
         true,
         true,
         true,
         u"2.0"},
        {"an unknown key swallows the next line",
         "N=0\nCOLOUR=blue\nDISABLE_NUMPAD=1\nDISABLE_VIBRATION=1\n",
         {},
         true,
         false,
         false,
         u"<null>"},
        {"a key given twice keeps its later value",
         "N=0\nVERSION_NUMBER=1\nVERSION_NUMBER=2\n",
         {},
         true,
         false,
         false,
         u"2"},
        {"a first line without '=' ends the reading", "NOTHING\nDISABLE_NUMPAD 1\n", {}, true, false, false, u"<null>"},
        // A key runs on across line ends up to its "=": the count line's value ends the name.
        {"a key runs to its '='", "N=1\nKEY\nDOWN=0x28\n", {{0x28, KeyCode_Down}}, true, false, false, u"<null>"},
        {"a remap line without '=' ends the reading",
         "N=2\nKEY_DOWN\n",
         {{0, 0}, {0, 0}},
         true,
         false,
         false,
         u"<null>"},
        {"a switch whose value byte is missing", "N=0\nDISABLE_NUMPAD=", {}, true, false, false, u"<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        writeAppText("device.conf", c.myFile);
        ConfRoot conf;
        conf.myRoot.readDeviceConf();
        EXPECT_EQ(remaps(conf.myRoot), c.myRemaps);
        EXPECT_EQ(conf.myRoot.exitOnClamshell(), c.myExitOnClamshell);
        EXPECT_EQ(conf.myRoot.numpadDisabled(), c.myNumpadDisabled);
        EXPECT_EQ(conf.myRoot.vibrationDisabled(), c.myVibrationDisabled);
        EXPECT_EQ(text(conf.myRoot.versionNumber()), c.myVersion);
    }
}

TEST_F(ConfTest, DeviceTextsTakeBarsAsLineBreaksAndTwoAreUpperCased)
{
    writeAppText("device.conf",
                 "N=0\nSPLASH_TEXT=Hello|World\nAPP_INTRO_TEXT=abc\nCONTROL_TEXT=Keys|ok\n"
                 "TUTORIAL_TEXT_LEVEL_2_INTRO=dig|down\nVERSION_NUMBER=v1\n");
    ConfRoot conf;
    conf.myRoot.readDeviceConf();
    EXPECT_EQ(text(conf.myRoot.splashText()), u"Hello\nWorld");
    EXPECT_EQ(text(conf.myRoot.appIntroText()), u"ABC");
    EXPECT_EQ(text(conf.myRoot.controlText()), u"KEYS\nOK");
    EXPECT_EQ(text(conf.myRoot.tutorialTextLevel2Intro()), u"dig\ndown");
    EXPECT_EQ(text(conf.myRoot.versionNumber()), u"v1");
    conf.myRoot.clearAppIntroText();
    EXPECT_EQ(conf.myRoot.appIntroText(), nullptr);
}

TEST_F(ConfTest, MissingFilesLeaveTheDefaults)
{
    ConfRoot conf;
    conf.myRoot.readDeviceConf();
    conf.myRoot.readSoftkeyConf();
    EXPECT_EQ(conf.myRoot.keyRemapTable(), nullptr);
    EXPECT_TRUE(conf.myRoot.exitOnClamshell());
    EXPECT_FALSE(conf.myRoot.numpadDisabled());
    EXPECT_FALSE(conf.myRoot.vibrationDisabled());
    EXPECT_EQ(conf.myRoot.splashText(), nullptr);
    EXPECT_EQ(conf.myRoot.lskPortraitX(), -1);
    EXPECT_EQ(conf.myRoot.rskLandscapeX(), -1);
}

TEST_F(ConfTest, SoftkeyConfPositions)
{
    struct Case {
        const char* myName;
        std::string myFile;
        int32_t myPositions[4];  // LSK portrait, RSK portrait, LSK landscape, RSK landscape
    };
    const std::vector<Case> cases = {
        {"portrait only", "LSK_PORTRAIT_X=12\nRSK_PORTRAIT_X=-5\n", {12, -5, -1, -1}},
        {"all four, CR LF",
         "LSK_PORTRAIT_X=1\r\nRSK_PORTRAIT_X=2\r\nLSK_LANDSCAPE_X=3\r\nRSK_LANDSCAPE_X=4\r\n",
         {1, 2, 3, 4}},
        {"an unknown key swallows the rest", "WIDTH=9\nLSK_PORTRAIT_X=7\nRSK_LANDSCAPE_X=8", {-1, -1, -1, -1}},
        {"an unknown key's value is read as a key", "WIDTH=LSK_PORTRAIT_X=7\n", {7, -1, -1, -1}},
        {"given twice", "LSK_LANDSCAPE_X=3\nLSK_LANDSCAPE_X=30\n", {-1, -1, 30, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        writeAppText("softkey.conf", c.myFile);
        ConfRoot conf;
        conf.myRoot.readSoftkeyConf();
        EXPECT_EQ(conf.myRoot.lskPortraitX(), c.myPositions[0]);
        EXPECT_EQ(conf.myRoot.rskPortraitX(), c.myPositions[1]);
        EXPECT_EQ(conf.myRoot.lskLandscapeX(), c.myPositions[2]);
        EXPECT_EQ(conf.myRoot.rskLandscapeX(), c.myPositions[3]);
    }
}

TEST_F(ConfTest, OverLongNamesAndTextsAreCut)
{
    // A remap name far past 31 characters still takes its key code from its last characters; a
    // setting key past the limit matches nothing; a text past 1023 characters keeps 1023.
    const std::string longName = std::string(200, 'Q') + "UP";
    const std::string longText(3000, 'a');
    writeAppText("device.conf", "N=1\n" + longName + "=0x" + std::string(40, '0') + "26\nSPLASH_TEXT=" + longText +
                                    "\nDISABLE_VIBRATION=1\nDISABLE_NUMPAD" + std::string(40, '_') + "=1\n");
    ConfRoot conf;
    conf.myRoot.readDeviceConf();
    ASSERT_EQ(remaps(conf.myRoot).size(), 1u);
    EXPECT_EQ(remaps(conf.myRoot)[0].myKeyCode, KeyCode_Up);
    EXPECT_FALSE(conf.myRoot.numpadDisabled());
    ASSERT_NE(conf.myRoot.splashText(), nullptr);
    EXPECT_EQ(std::u16string(conf.myRoot.splashText()), std::u16string(GameRoot::ConfigTextCapacity - 1, u'a'));
    // The line after the cut text is read as usual.
    EXPECT_TRUE(conf.myRoot.vibrationDisabled());

    writeAppText("softkey.conf", "LSK_PORTRAIT_X=" + std::string(100, '1') + "\nRSK_PORTRAIT_X=3\n");
    conf.myRoot.readSoftkeyConf();
    EXPECT_EQ(conf.myRoot.rskPortraitX(), 3);
}

// A file far past any real configuration is read up to 64 KB only, with one line on stderr: a
// setting that ends past that size is not read, whatever follows it.
TEST_F(ConfTest, FilesPast64KBAreReadUpToThatSize)
{
    constexpr size_t kLimit = 64 * 1024;
    // "N=0" and switch lines of 20 bytes each; the first line that sets the switch starts 12
    // bytes before the limit, so its "=" lies past it.
    std::string device = "N=0\n";
    while (device.size() + 20 <= kLimit - 12) {
        device += "EXIT_ON_CLAMSHELL=0\n";
    }
    while (device.size() < 4 * kLimit) {
        device += "EXIT_ON_CLAMSHELL=1\n";
    }
    ASSERT_LT(device.find("=1"), kLimit + 20);
    ASSERT_GT(device.find("=1"), kLimit);
    writeAppText("device.conf", device);
    std::string soft = "LSK_PORTRAIT_X=7\n";
    while (soft.size() < kLimit) {
        soft += "LSK_PORTRAIT_X=7\n";
    }
    soft += "RSK_PORTRAIT_X=9\n";
    writeAppText("softkey.conf", soft);

    ConfRoot conf;
    testing::internal::CaptureStderr();
    conf.myRoot.readDeviceConf();
    conf.myRoot.readSoftkeyConf();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(conf.myRoot.exitOnClamshell());
    EXPECT_EQ(conf.myRoot.lskPortraitX(), 7);
    EXPECT_EQ(conf.myRoot.rskPortraitX(), -1);
    EXPECT_EQ(said,
              "quorvel: device.conf is larger than 64 KB: only its first 64 KB are read\n"
              "quorvel: softkey.conf is larger than 64 KB: only its first 64 KB are read\n");

    // Exactly 64 KB is read whole and says nothing: the first line's key pads the file so that
    // its last line ends on the limit.
    std::string lines;
    while (lines.size() + 20 < kLimit - 1024) {
        lines += "EXIT_ON_CLAMSHELL=0\n";
    }
    lines += "DISABLE_NUMPAD=1\n";
    const std::string whole = std::string(kLimit - 3 - lines.size(), 'N') + "=0\n" + lines;
    ASSERT_EQ(whole.size(), kLimit);
    writeAppText("device.conf", whole);
    testing::internal::CaptureStderr();
    conf.myRoot.readDeviceConf();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(conf.myRoot.exitOnClamshell());
    EXPECT_TRUE(conf.myRoot.numpadDisabled());
}

TEST_F(ConfTest, RemapCountsAreClampedTo255Records)
{
    struct Case {
        const char* myName;
        std::string myCount;
        int32_t myRecords;
    };
    // 256 and 1000 would wrap an 8-bit record counter; a count past 32 bits or a negative one
    // must not size an allocation either.
    const std::vector<Case> cases = {
        {"255", "255", 255},          {"256", "256", 255},   {"1000", "1000", 255},
        {"huge", "99999999999", 255}, {"negative", "-4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        std::string file = "N=" + c.myCount + "\n";
        for (int32_t i = 0; i < 300; ++i) {
            file += "KEY_DOWN=0x" + std::to_string(10 + i % 80) + "\n";
        }
        file += "DISABLE_NUMPAD=1\n";
        writeAppText("device.conf", file);
        ConfRoot conf;
        conf.myRoot.readDeviceConf();
        EXPECT_EQ(conf.myRoot.keyRemapCount(), c.myRecords);
        const std::vector<Remap> read = remaps(conf.myRoot);
        EXPECT_TRUE(std::all_of(read.begin(), read.end(), [](const Remap& r) { return r.myKeyCode == KeyCode_Down; }));
    }
}

TEST_F(ConfTest, TheHostMapsKeysThroughTheRootsTable)
{
    // 'A' is remapped to End, and the number pad is off: '5' posts nothing, 'A' quits.
    writeSmallArchive();
    writeAppText("device.conf", "N=1\nKEY_END=0x41\nDISABLE_NUMPAD=1\n");
    ceHeadlessKey(30, '5', true);
    ceHeadlessKey(50, 'A', true);
    EXPECT_EQ(runProgram(0), 0);
    const std::vector<uint32_t> ids = myLog.eventIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), EventId_KeyDown), 1);
    const auto down = std::find_if(myLog.myCalls.begin(), myLog.myCalls.end(),
                                   [](const ControllerCall& call) { return call.myId == EventId_KeyDown; });
    ASSERT_NE(down, myLog.myCalls.end());
    EXPECT_EQ(down->myA, KeyCode_End);
}

}  // namespace
