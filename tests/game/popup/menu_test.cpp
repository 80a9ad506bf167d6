// Menu lists of the game flow on a real controller's popup box, with localised texts from a
// written archive: building from a description, the remembered item through a rebuild, the
// entries' display texts, list numbers other than 0, and the question state.
#include "core/seams/PlatformServices.h"
#include "core/resources/ResourceManager.h"
#include "core/seams/SoundService.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/KeyState.h"
#include "game/SoundController.h"
#include "tests/game/popup/popup_fixture.h"

namespace {

// The low 16 bits of each id are the key under which menuTexts stores the text: 0x21FF0128 finds
// entry 0x128, "play".
constexpr int32_t TextPlay = 0x21FF0128;
constexpr int32_t TextOptions = 0x21FF01F2;
constexpr int32_t TextHelp = 0x21FF012E;
constexpr int32_t TextAbout = 0x21FF0272;
constexpr int32_t TextQuit = 0x21FF01A3;
constexpr int32_t TextQuitQuestion = 0x21FF02FA;

Bytes menuTexts()
{
    PackWriter english;
    // Most texts are written in lower case while the tests expect capitals, so each comparison
    // also covers the conversion done on the way to the popup.
    const std::pair<uint16_t, const char16_t*> texts[] = {
        {0x128, u"play"},      {0x1F2, u"options"},
        {0x12E, u"help"},      {0x272, u"\u00e0 propos"},  // upper-cased by the engine's own case table
        {0x1A3, u"quit"},      {0x2A3, u"yes"},
        {0x2C0, u"no"},        {0x33C, u"storage full"},
        {0x307, u"ok"},        {0x22B, u"sound"},
        {0x387, u"vibration"}, {0x289, u"on"},
        {0x2F9, u"off"},       {0x2FA, u"really quit|all progress is kept"},
    };
    for (const auto& t : texts)
        english.addText(t.first, t.second, false);
    DirectoryWriter directory;
    directory.language(0x0A000030u, u"English").pack(0x0A000030u);
    ArchiveWriter w;
    w.addDirectory(directory).addPack(0x30, english);
    return w.build();
}

// Installs itself as the global platform services for its own lifetime. The fixture declares it
// ahead of the controller and the flow, so both are constructed and destroyed while it is in
// place.
class TestPlatform : public PlatformServices {
public:
    TestPlatform()
    {
        mySoundAllowed = true;
        myVibrationAllowed = true;
        // The old services must be read before they are replaced; the destructor would otherwise
        // put back a pointer to the object being destroyed.
        myPrevious = platformServices();
        setPlatformServices(this);
    }
    ~TestPlatform() override { setPlatformServices(myPrevious); }
    void quit(int32_t) override {}
    PlatformServices* myPrevious;
};

// Only the switches matter here; the service map of the root owns it.
class SwitchSound : public SoundService {
public:
    void setSoundEnabled(bool on) override { mySound = on; }
    void setVibrationEnabled(bool on) override { myVibration = on; }
    void setVolume(uint8_t) override {}
    bool isSoundEnabled() const override { return mySound; }
    bool isVibrationEnabled() const override { return myVibration; }
    uint8_t volume() const override { return 10; }
    bool isPlaying(uint32_t) const override { return false; }
    bool isVibrating(uint32_t) const override { return false; }
    uint32_t play(const DataBlob*, uint32_t, uint8_t) override { return 0; }
    void stop(uint32_t) override {}
    uint32_t vibrate(uint32_t, uint8_t) override { return 0; }
    void stopVibration(uint32_t) override {}
    void pause() override {}
    void resume() override {}
    void update(int32_t) override {}
    // Public so that a test can set what the service reports without going through the sound
    // controller.
    bool mySound = false;
    bool myVibration = false;
};

// Copies the values one by one into an array of the same length; an empty vector gives an array of
// length 0.
IntArray ints(const std::vector<int32_t>& v)
{
    IntArray out(static_cast<int32_t>(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        *out.at(static_cast<int32_t>(i)) = v[i];
    return out;
}

// Joins a real controller and flow to a fake popup host. Member order matters: the flow receives
// the controller's address and is therefore declared after it, which also destroys the flow first.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(myWorld.open(menuTexts()));
        // The language has to be selected before a menu is built, since the entry texts are looked
        // up in that language's pack.
        ASSERT_TRUE(myWorld.myManager->selectLanguage(0));
        // The fixture keeps only a borrowed pointer and must not delete it.
        mySound = new SwitchSound();
        myController.myScreenWidth = 240;
        myController.myScreenHeight = 320;
        myController.myScreenCenterX = 120;
        myController.myScreenCenterY = 160;
        ASSERT_NE(nullptr, popup());
        popup()->setHost(&myHost);
        popup()->myFont = &myFont.myFont;
    }

    PopupBox* popup() { return myController.popupBox(); }

    // A menu of the five main-menu entries described in myMenuSpec and built.
    void buildMain(uint32_t mask, int32_t selection)
    {
        myFlow.myItemIds = ints({TextPlay, TextOptions, TextHelp, TextAbout, TextQuit});
        // The parameters are two masks, the list kind and the remembered item, in that order. The
        // tests read the item back from index 3, and buildItemTexts finds the kind at index 2.
        myFlow.myListParams =
            ints({static_cast<int32_t>(mask), static_cast<int32_t>(mask), ListKind_MainMenu, selection});
        myFlow.myTitleIds = ints({TextId_NoText, TextId_NoText});
        myFlow.buildMenu();
    }

    // One tick of a menu state: the keys, then the select action.
    void tick(uint32_t keys)
    {
        // Keys go first so that the popup's selection has already moved when the select action
        // stores it in the list's parameters.
        myHost.press(*popup(), keys);
        myFlow.listAction(0, ListAction_Select, myFlow.myListTick, myFlow.myMenuList);
    }

    // An index into the list's items, counting hidden ones, and not the popup row.
    int32_t remembered() { return *myFlow.myMenuList.myParameters.at(3); }

    TextWorld myWorld;
    TestPlatform myPlatform;
    SwitchSound* mySound = nullptr;
    GameController myController;
    GameFlow myFlow{&myController};
    FakePopupHost myHost;
    PopupFont myFont;
};

TEST_F(MenuTest, BuildSelectsTheRememberedItemOrTheFirstShownRow)
{
    struct Case {
        int32_t selection;
        int32_t row;
    };
    // Mask 0b11011 shows items 0, 1, 3 and 4.
    const Case cases[] = {{3, 2}, {4, 3}, {0, 0}, {2, 0}, {9, 0}};
    // Hidden item 2 shifts the later rows up: item 3 is on row 2 and item 4 on row 3. A remembered
    // item that is hidden (2) or past the end (9) falls back to row 0.
    for (const Case& c : cases) {
        buildMain(0x1Bu, c.selection);
        EXPECT_EQ((std::vector<std::u16string>{u"PLAY", u"OPTIONS", u"\u00c0 PROPOS", u"QUIT"}),
                  lineTexts(popup()->myRows));
        EXPECT_EQ(c.row, popup()->mySelection) << c.selection;
        EXPECT_TRUE(popup()->myTitle.isEmpty());
    }
}

TEST_F(MenuTest, RebuildKeepsTheSelectedItem)
{
    buildMain(0x1Bu, 0);
    myFlow.layoutList(0, 120, 160, 0, 0, 0xF0);
    popup()->moveDown(55);
    tick(Key_Down);
    tick(Key_Down);
    // Two steps down go from row 0 to row 2, and because item 2 is hidden that row shows item 3.
    EXPECT_EQ(3, remembered()) << "the item under the selection, not its row";

    // A screen-size change builds the list again from its description and lays it out anew.
    myFlow.listAction(0, ListAction_Build, myFlow.myMenuSpec, myFlow.myMenuList);
    myFlow.layoutList(0, 120, 160, 0, 0, 0xF0);
    EXPECT_EQ(2, popup()->mySelection);
    EXPECT_EQ(3, popup()->selectedItem());
    // Selecting without a key must store item 3 again. Storing the row would turn it into 2, and
    // the selection would drift with every rebuild.
    tick(0);
    EXPECT_EQ(3, remembered());
    // The list keeps the layout arguments that follow the list number, exactly as they were
    // passed.
    EXPECT_EQ((std::vector<int32_t>{120, 160, 0, 0, 0xF0}), values(myFlow.myMenuList.myLayout));
}

TEST_F(MenuTest, OtherListNumbersLeaveThePopupAlone)
{
    buildMain(0x1Bu, 3);
    myFlow.layoutList(0, 120, 160, 0, 0, 0xF0);
    const std::vector<std::u16string> rows = lineTexts(popup()->myRows);
    const int32_t x = popup()->myX;
    const int32_t y = popup()->myY;

    // A list description has three slots: item ids, parameters and title ids.
    Array<IntArray> other(3);
    *other.at(0) = ints({TextId_Yes, TextId_No});
    *other.at(1) = ints({3, 3, ListKind_Question, 1});
    *other.at(2) = ints({-1, -2});
    MenuList list;
    // For list 1 the build action takes over the items and parameters only. The title ids stay
    // empty and no entry texts are made, as the checks below show.
    myFlow.listAction(1, ListAction_Build, other, list);
    EXPECT_EQ((std::vector<int32_t>{TextId_Yes, TextId_No}), values(list.myItems));
    EXPECT_EQ((std::vector<int32_t>{3, 3, ListKind_Question, 1}), values(list.myParameters));
    EXPECT_EQ(0, list.myTitleIds.length());
    EXPECT_EQ(0, list.myItemTexts.length());
    Array<IntArray> layout(1);
    *layout.at(0) = ints({0, 0, 50, 50, 0x01});
    myFlow.listAction(1, ListAction_Layout, layout, list);
    EXPECT_EQ(0, list.myLayout.length());
    // The popup's selection is on item 3 at this point, so the remembered value would change from
    // 1 to 3 if the action did not look at the list number.
    myFlow.listAction(1, ListAction_Select, myFlow.myListTick, list);
    EXPECT_EQ(1, *list.myParameters.at(3));
    EXPECT_EQ(rows, lineTexts(popup()->myRows));
    EXPECT_EQ(x, popup()->myX);
    EXPECT_EQ(y, popup()->myY);
    EXPECT_EQ(2, popup()->mySelection);
}

TEST_F(MenuTest, EntryTextsByListKind)
{
    // Item id -1 stands for the custom text in slot 1, both among the entries and among the titles
    // below.
    myFlow.myCustomTexts.at(1)->assignWide(u"CUSTOM");
    // Two names for three entries: the third has no language name and falls back to the text of
    // its own id, "PLAY".
    myFlow.myLanguageNames = texts({u"English", u"Fran\u00e7ais"});
    struct Case {
        const char* name;
        int32_t kind;
        std::vector<int32_t> items;
        bool sound, vibrationService, vibration;
        std::vector<std::u16string> expected;
    };
    const int32_t opts[] = {TextId_SoundOption, TextId_VibrationOption, TextPlay};
    const Case cases[] = {
        {"options on",
         ListKind_Options,
         {opts[0], opts[1], opts[2]},
         true,
         true,
         true,
         {u"SOUND ON", u"VIBRATION ON", u"PLAY"}},
        {"options off", ListKind_Options, {opts[0], opts[1]}, false, true, false, {u"SOUND OFF", u"VIBRATION OFF"}},
        {"vibration needs the service",
         ListKind_Options,
         {opts[0], opts[1]},
         true,
         false,
         true,
         {u"SOUND ON", u"VIBRATION OFF"}},
        {"levels", ListKind_Levels, {TextPlay, TextPlay, TextPlay}, false, false, false, {u"1", u"2", u"3"}},
        {"languages",
         ListKind_Languages,
         {TextPlay, TextPlay, TextPlay},
         false,
         false,
         false,
         {u"English", u"Fran\u00e7ais", u"PLAY"}},
        {"custom and none",
         ListKind_Menu,
         {-1, TextId_NoText, 0, -9, TextQuit},
         false,
         false,
         false,
         {u"CUSTOM", u"", u"", u"", u"QUIT"}},
    };
    for (const Case& c : cases) {
        SoundController* sound = myController.soundController();
        ASSERT_NE(nullptr, sound);
        sound->setSoundEnabled(c.sound);
        // Written directly to the service so that it can disagree with the controller's setting.
        // Vibration reads "ON" only when both are on.
        mySound->myVibration = c.vibrationService;
        sound->setVibrationOn(c.vibration);
        // The items are set without a build, because buildItemTexts reads them from the menu list
        // and takes the parameters as an argument. Mask 7 covers only items 0 to 2, yet the
        // five-entry case yields five texts, so hidden entries are not left out at this stage.
        myFlow.myMenuList.myItems = ints(c.items);
        EXPECT_EQ(c.expected, lineTexts(myFlow.buildItemTexts(0, ints({7, 7, c.kind, 0})))) << c.name;
    }
    myFlow.myMenuList.myTitleIds = ints({-1, TextId_No});
    EXPECT_EQ((std::vector<std::u16string>{u"CUSTOM", u"NO"}),
              lineTexts(myFlow.buildItemTexts(1, ints({1, 1, -3, 0}))));
    // The first argument chooses the ids: 0 the items, 1 the titles. For 2, or when there are no
    // titles, the result is an empty array.
    EXPECT_EQ(0, myFlow.buildItemTexts(2, ints({1, 1, -3, 0})).length());
    myFlow.myMenuList.myTitleIds = IntArray();
    EXPECT_EQ(0, myFlow.buildItemTexts(1, ints({1, 1, -3, 0})).length());
}

TEST(MenuQuestion, SplitAtTheFirstBar)
{
    // Only the first bar splits, so "A|B|C" leaves "B|C" as the subtitle. Without a bar the whole
    // text is the title and the subtitle is empty.
    struct Case {
        std::u16string question, title, subtitle;
    };
    const Case cases[] = {
        {u"QUIT|SURE", u"QUIT", u"SURE"}, {u"QUIT", u"QUIT", u""}, {u"", u"", u""},
        {u"A|B|C", u"A", u"B|C"},         {u"|B", u"", u"B"},      {u"A|", u"A", u""},
    };
    for (const Case& c : cases) {
        // Both outputs start with old text, so a split that leaves one untouched instead of
        // emptying it is noticed.
        ValueString title(u"old");
        ValueString subtitle(u"old");
        GameFlow::splitQuestion(ValueString(c.question.c_str()), &title, &subtitle);
        EXPECT_EQ(c.title, str(title)) << str(ValueString(c.question.c_str())).size();
        EXPECT_EQ(c.subtitle, str(subtitle));
    }
}

TEST_F(MenuTest, QuestionOpensOnNoAndConfirmingAtOnceAnswersNo)
{
    *myFlow.myCustomTexts.at(0) = ValueString::fromTextId(TextQuitQuestion);
    myFlow.myYesState = 38;
    // The result is a set of bits: 1 here, and 3 further down, where the added 2 stands for the
    // back key.
    EXPECT_EQ(1, myFlow.setUpQuestion(0));
    EXPECT_EQ(u"REALLY QUIT", str(popup()->myTitle));
    EXPECT_EQ(u"ALL PROGRESS IS KEPT", str(popup()->mySubtitle));
    EXPECT_EQ((std::vector<std::u16string>{u"YES", u"NO"}), lineTexts(popup()->myRows));
    EXPECT_FALSE(popup()->myFullScreen);
    EXPECT_EQ(1, popup()->mySelection);
    // A tick without keys is still needed: it copies the popup's opening selection, row 1, into
    // the parameters that remembered() reads.
    tick(0);
    // answerQuestion takes a text id, so the remembered index is first looked up in the items.
    const int32_t item = *myFlow.myMenuList.myItems.at(remembered());
    EXPECT_EQ(GameFlowState_Back, myFlow.answerQuestion(item));
    EXPECT_FALSE(myFlow.myAnswerYes);
    // One step up from row 1 reaches "YES", and the answer becomes the yes state set above.
    tick(Key_Up);
    EXPECT_EQ(38, myFlow.answerQuestion(*myFlow.myMenuList.myItems.at(remembered())));
    EXPECT_TRUE(myFlow.myAnswerYes);
    // Centred at (120, 160) for the three-letter rows.
    EXPECT_EQ(120, popup()->myX + popup()->myWidth / 2);

    myFlow.myBackDepth = 1;
    EXPECT_EQ(3, myFlow.setUpQuestion(0)) << "back is offered when the back stack holds entries";
    // Leaving resets the question text and both target states, so the next question does not
    // inherit state 38.
    myFlow.leaveQuestion();
    EXPECT_TRUE(myFlow.myCustomTexts.at(0)->isEmpty());
    EXPECT_EQ(0, myFlow.myYesState);
    EXPECT_EQ(GameFlowState_Back, myFlow.myNoState);
}

TEST_F(MenuTest, StorageMessageHasOneEntryAndLeadsToTheNoState)
{
    *myFlow.myCustomTexts.at(0) = ValueString::fromTextId(TextId_StorageWarning);
    // With both states equal the returned 21 cannot tell which answer was taken; the check of
    // myAnswerYes at the end does that.
    myFlow.myYesState = myFlow.myNoState = 21;
    EXPECT_TRUE(myFlow.questionIsStorageMessage());
    myFlow.setUpQuestion(0);
    EXPECT_EQ((std::vector<std::u16string>{u"OK"}), lineTexts(popup()->myRows));
    EXPECT_TRUE(popup()->myFullScreen);
    EXPECT_EQ(0, popup()->mySelection);
    // There is only one row, so the key has nowhere to go and the remembered item is still the OK
    // entry.
    tick(Key_Down);
    const int32_t item = *myFlow.myMenuList.myItems.at(remembered());
    EXPECT_EQ(TextId_StorageOk, item);
    EXPECT_EQ(21, myFlow.answerQuestion(item));
    EXPECT_FALSE(myFlow.myAnswerYes);
}

}  // namespace

namespace {

TEST_F(MenuTest, SoftKeyAreasConfirmAndCancel)
{
    // Each area reaches 15 to the right and 16 down from its corner, edges included. In portrait
    // the left one spans x 3 to 18 and y 304 to 320; the right one ends at 240 - 4 = 236 and
    // starts at 221.
    struct Case {
        const char* name;
        int32_t width, height;
        int32_t x, y;
        bool confirm, cancel;
    };
    // Portrait 240 x 320: left key at x 3, right key 4 from the right edge; landscape 320 x 240:
    // left at 10, right absent (0).
    const Case cases[] = {
        {"left area", 240, 320, 3, 304, true, false},
        {"left area far corner", 240, 320, 18, 320, true, false},
        {"left of the left area", 240, 320, 2, 310, false, false},
        {"above the left area", 240, 320, 10, 303, false, false},
        {"right area", 240, 320, 221, 310, false, true},
        {"right area's right edge", 240, 320, 236, 304, false, true},
        {"beyond the right area", 240, 320, 237, 310, false, false},
        {"landscape left", 320, 240, 10, 230, true, false},
        {"landscape portrait position unused", 320, 240, 3, 230, false, false},
        {"landscape right at the edge", 320, 240, 319, 240, false, true},
    };
    // Landscape left and right come first, then portrait left and right. The -1 counts as distance
    // 0, so the right area ends at x 320 and the tap at 319 hits it.
    const SoftKeyPositions positions = {10, -1, 3, 4};
    for (const Case& c : cases) {
        myController.myScreenWidth = c.width;
        myController.myScreenHeight = c.height;
        // Both flags are cleared before each tap, so one found set afterwards can only come from
        // that tap.
        myFlow.myConfirm = myFlow.myCancel = false;
        myFlow.tapSoftKeys(c.x, c.y, positions);
        EXPECT_EQ(c.confirm, myFlow.myConfirm) << c.name;
        EXPECT_EQ(c.cancel, myFlow.myCancel) << c.name;
    }
}

}  // namespace
