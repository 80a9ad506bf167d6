// The popup box with localised texts from a written archive: the storage warning is recognised
// by its text and laid out full screen with its title wrapped; every other title is not.
#include "core/resources/ResourceManager.h"
#include "tests/game/popup/popup_fixture.h"

namespace {

constexpr int32_t StorageWarningText = 0x21FF033C;
constexpr int32_t OtherText = 0x21FF0307;

Bytes storageTexts()
{
    PackWriter english;
    english.addText(0x33C, u"storage is full so the game cannot save your progress", true);
    english.addText(0x307, u"ok", true);
    DirectoryWriter directory;
    directory.language(0x0A000030u, u"English").pack(0x0A000030u);
    ArchiveWriter w;
    w.addDirectory(directory).addPack(0x30, english);
    return w.build();
}

TEST(PopupStorageWarning, RecognisedByItsTextAndShownFullScreen)
{
    TextWorld world;
    ASSERT_TRUE(world.open(storageTexts()));
    ASSERT_TRUE(world.myManager->selectLanguage(0));
    const ValueString warning = ValueString::fromTextId(StorageWarningText);
    ASSERT_EQ(u"STORAGE IS FULL SO THE GAME CANNOT SAVE YOUR PROGRESS", str(warning));

    struct Case {
        int32_t width, height;
        std::vector<std::u16string> titleLines;
    };
    // Wrapped to the width less 18: 222 pixels hold 37 letters, 302 hold 50.
    const Case cases[] = {
        {240, 320, {u"STORAGE IS FULL SO THE GAME CANNOT", u"SAVE YOUR PROGRESS"}},
        {320, 240, {u"STORAGE IS FULL SO THE GAME CANNOT SAVE YOUR", u"PROGRESS"}},
    };
    for (const Case& c : cases) {
        PopupWorld w;
        w.myHost.myWidth = c.width;
        w.myHost.myHeight = c.height;
        w.myBox.showMenu(texts({u"OK"}), 1u, warning, ValueString());
        SCOPED_TRACE(c.width);
        EXPECT_TRUE(w.myBox.myFullScreen);
        EXPECT_EQ(c.titleLines, lineTexts(w.myBox.myTitleLines));
        EXPECT_EQ(6, w.myBox.myX);
        EXPECT_EQ(6, w.myBox.myY);
        EXPECT_EQ(c.width - 20, w.myBox.myWidth);
        EXPECT_EQ(c.height - 12, w.myBox.myHeight);
        // Drawing it asks the game flow for the frame images and puts the frame at the top.
        w.myBox.myPlainFrame = true;
        Graphics g{0, 0, c.width, c.height, 0};
        w.myBox.draw(g);
        EXPECT_EQ(1, w.myHost.myFrameLoads);
        EXPECT_EQ(6, w.myBox.myFrameTop);
        EXPECT_FALSE(w.myBox.myPlainFrame);
    }

    PopupWorld other;
    other.myBox.showMenu(texts({u"OK"}), 1u, ValueString::fromTextId(OtherText), ValueString());
    EXPECT_FALSE(other.myBox.myFullScreen);
    EXPECT_EQ(0, other.myBox.myTitleLines.length());
    other.myBox.showMenu(texts({u"OK"}), 1u, ValueString(), ValueString());
    EXPECT_FALSE(other.myBox.myFullScreen);
}

}  // namespace
