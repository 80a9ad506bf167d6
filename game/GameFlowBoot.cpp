// The boot sequence of the game flow: the default font, the controller's boot step, the first
// sound on the loading thread, the intro text, the settings, the sound question, the title
// logo's reveal and wipe, the splash screens and the entry into the main menu; the front-end
// images and the states' own ticks.
#include "game/GameFlow.h"

#include "core/resources/ResourceManager.h"
#include "core/resources/ResourceTypes.h"
#include "draw2d/Animation.h"
#include "draw2d/Font.h"
#include "draw2d/Graphics.h"
#include "draw2d/Image.h"
#include "game/DataTables.h"
#include "game/GameController.h"
#include "game/GameRoot.h"
#include "game/GameServices.h"
#include "game/KeyState.h"
#include "game/LevelWorldLink.h"
#include "core/files/SaveFile.h"
#include "game/SoundController.h"
#include "game/TimerBank.h"

#include <new>

namespace {

constexpr uint32_t ImageId_Title = 629;
constexpr uint32_t ImageId_Header = 811;
constexpr uint32_t ImageId_Banner = 313;
constexpr uint32_t ImageId_Banner320 = 644;
constexpr uint32_t ImageId_BannerStrip = 364;
constexpr uint32_t ImageId_ArrowUp = 445;
constexpr uint32_t ImageId_ArrowDown = 303;
constexpr uint32_t ImageId_Locked = 324;
constexpr uint32_t ImageId_Mastered = 352;
constexpr uint32_t ImageId_Completed = 894;
constexpr uint32_t ImageId_FullScreen = 892;
constexpr uint32_t ResourceId_SplashList = 0x05000102;
constexpr int32_t AnimationId_SelectionMarker = 0x03000169;
constexpr int32_t SelectionMarkerSheet = 570;
constexpr int32_t SelectionMarkerGroup = 847;
constexpr int32_t SelectionMarkerList = 75;
// The reveal, the hold and the wipe share this one timer: only one of them is the current state,
// and each starts it anew in its set-up.
constexpr int32_t SplashTimer = 1;
// The two narrower cuts of the logo in its reveal.
constexpr int32_t LogoRevealWidths[2] = {60, 79};

// Keeps an image that is already there, so the loading routines can be called repeatedly. A failed
// allocation leaves the field null and the next call tries again.
void makeImage(Image** field, uint32_t id)
{
    if (*field == nullptr)
        *field = new (std::nothrow) Image(id);
}

// The marker beside the selected menu row, looping for ever, made when missing.
void makeSelectionMarker(Animation** field, GameController* controller)
{
    if (*field != nullptr)
        return;
    // Without data tables the marker is still made, with no overrides.
    DataTables* tables = controller != nullptr ? controller->dataTables() : nullptr;
    // The animation only reads the override list.
    IntArray* overrides = tables != nullptr ? const_cast<IntArray*>(&tables->list(SelectionMarkerList)) : nullptr;
    *field = new (std::nothrow)
        Animation(AnimationId_SelectionMarker, SelectionMarkerSheet, SelectionMarkerGroup, overrides);
    if (*field != nullptr)
        (*field)->setSequence(0, 0);
}

}  // namespace

// The values of an int-list resource in order, without those from 0x02000000 to 0x02FFFFFF;
// the resource stays loaded. No resource gives an empty list.
IntArray loadIdList(uint32_t resourceId)
{
    IntArray out;
    ResourceManager* manager = resourceManager();
    Resource* resource = nullptr;
    if (manager == nullptr || manager->load(resourceId, &resource) == ResourceLoad_Failed || resource == nullptr)
        return out;
    // The cast below is valid only for an int-list resource; one of another type is given back and
    // counts as an empty list.
    if (resource->typeId() != TypeId_IntListResource) {
        manager->release(&resource);
        return out;
    }
    const U32List* list = static_cast<IntListResource*>(resource)->list();
    if (list == nullptr)
        return out;
    // Counts first and fills second, so the list is sized once. The top byte decides: 0x0200014A
    // is left out, 0x03000169 is kept.
    int32_t kept = 0;
    for (uint32_t i = 0; i < list->count(); ++i)
        if ((list->at(i) & 0xFF000000u) != 0x02000000u)
            ++kept;
    out.resize(kept);
    // When the resize falls short the result is an empty list, since the second pass would
    // otherwise write past its end.
    if (out.length() != kept)
        return IntArray();
    int32_t n = 0;
    for (uint32_t i = 0; i < list->count(); ++i)
        if ((list->at(i) & 0xFF000000u) != 0x02000000u)
            *out.at(n++) = static_cast<int32_t>(list->at(i));
    return out;
}

void GameFlow::centreTitleLogo()
{
    if (myState != GameFlowState_LogoStart && myState != GameFlowState_LogoReveal &&
        myState != GameFlowState_LogoHold && myState != GameFlowState_LogoWipe)
        return;
    if (myTitleImage == nullptr || myController == nullptr)
        return;
    // A 100 wide logo on a 240 wide screen starts at (240 - 100) / 2 = 70. A logo wider than the
    // screen gets a negative start and is cut equally on both sides.
    myTitleX = (myController->myScreenWidth - myTitleImage->width()) / 2;
    myTitleY = (myController->myScreenHeight - myTitleImage->height()) / 2;
}

void GameFlow::loadMenuImages()
{
    makeImage(&myHeaderImage, ImageId_Header);
    // The two banners are made as a pair, decided by the first one alone.
    if (myBannerImage == nullptr) {
        makeImage(&myBannerImage, ImageId_Banner);
        makeImage(&myBannerImage320, ImageId_Banner320);
    }
    makeImage(&myBannerStripImage, ImageId_BannerStrip);
    loadFrameImages();
    makeImage(&myArrowUpImage, ImageId_ArrowUp);
    makeSelectionMarker(&mySelectionMarker, myController);
    makeImage(&myArrowDownImage, ImageId_ArrowDown);
    makeImage(&myLockedIcon, ImageId_Locked);
    makeImage(&myMasteredIcon, ImageId_Mastered);
    makeImage(&myCompletedIcon, ImageId_Completed);
}

void GameFlow::unloadMenuImages()
{
    // Only these seven go; the banners, the arrows and the selection marker stay loaded. Each
    // field is set to null after the delete, which is what lets loadMenuImages make the image
    // again.
    Image** fields[] = {&myHeaderImage, &myFrameTopImage, &myFrameBottomImage, &myFrameMiddleImage,
                        &myLockedIcon,  &myMasteredIcon,  &myCompletedIcon};
    for (Image** field : fields) {
        delete *field;
        *field = nullptr;
    }
}

void GameFlow::reloadTexts()
{
    // The logo reveal shares the title logo: it must not keep a pointer to the deleted one.
    if (mySplashHoldsLogo)
        freeSplashImages();
    // mySplashImage is only borrowed and may point at the logo deleted next, so it is cleared
    // first.
    if (mySplashImage == myTitleImage)
        mySplashImage = nullptr;
    delete myTitleImage;
    myTitleImage = new (std::nothrow) Image(ImageId_Title);
    delete myFont;
    myFont = new (std::nothrow) Font(0);
    // The popup box borrows the font just deleted and has to be given the new one before it draws
    // again.
    if (PopupBox* popup = popupBox())
        popup->myFont = myFont;
}

void GameFlow::loadItemLists()
{
    const IntArray ids = loadIdList(ResourceId_SplashList);
    // The reveal cuts are freed here. By this time LogoHold has pointed mySplashImage at the title
    // logo itself, so it does not refer to one of the freed cuts.
    freeSplashImages();
    if (ids.length() > 0) {
        // The array starts out all null, and the count is set only once the array exists. An image
        // that cannot be allocated leaves a null entry, so users of the array must expect null.
        mySplashImages = new (std::nothrow) Image*[ids.length()]();
        if (mySplashImages != nullptr) {
            mySplashCount = ids.length();
            for (int32_t i = 0; i < mySplashCount; ++i)
                mySplashImages[i] = new (std::nothrow) Image(static_cast<uint32_t>(*ids.at(i)));
        }
    }
    makeImage(&myFullScreenImage, ImageId_FullScreen);
}

// Prepares the popup box, timer and sound for the boot state being entered and returns its
// soft-key labels, 0 or 1 here. bootTick then runs the state from what was prepared. States
// without a case need no preparation and get 0.
int32_t GameFlow::setUpBootState(int32_t state)
{
    GameController* c = myController;
    PopupBox* popup = popupBox();
    TimerBank* timers = c != nullptr ? c->timerBank() : nullptr;
    SoundController* sound = c != nullptr ? c->soundController() : nullptr;
    const int32_t width = c != nullptr ? c->myScreenWidth : 0;
    const int32_t height = c != nullptr ? c->myScreenHeight : 0;
    const int32_t centerX = c != nullptr ? c->myScreenCenterX : 0;
    const int32_t centerY = c != nullptr ? c->myScreenCenterY : 0;
    switch (state) {
    case GameFlowState_Intro: {
        GameRoot* root = gameRoot();
        const char16_t* intro = root != nullptr ? root->appIntroText() : nullptr;
        // With no intro text nothing is shown, and bootTick leaves the state on its first tick.
        if (intro == nullptr)
            return 0;
        // An existing save in slot 0 means the intro is not shown. The text is cleared as well,
        // because bootTick decides by the text alone whether to wait for the player.
        if (saveSlotExists(0)) {
            root->clearAppIntroText();
            return 0;
        }
        // The intro box sits under the menu header, long before LogoLoad loads the menu images.
        // That later call makes only what is still missing.
        loadMenuImages();
        if (popup != nullptr) {
            popup->showMessage(ValueString(intro), ValueString(), ValueString());
            popup->relayout();
            popup->myShown = true;
            popup->myDrawEnabled = true;
            layoutTextBox(popup);
        }
        return 1;
    }
    case GameFlowState_LogoStart: {
        if (popup != nullptr)
            popup->myShown = false;
        freeSplashImages();
        const int32_t logoWidth = myTitleImage != nullptr ? myTitleImage->width() : 0;
        const int32_t logoHeight = myTitleImage != nullptr ? myTitleImage->height() : 0;
        mySplashImages = new (std::nothrow) Image*[3]();
        // Three pictures reveal the logo from the left: cuts 60 and 79 wide at full height, then
        // the whole logo. The last entry is the title logo itself, and mySplashHoldsLogo records
        // that it belongs to myTitleImage and not to this array.
        if (mySplashImages != nullptr) {
            mySplashCount = 3;
            mySplashHoldsLogo = true;
            for (int32_t i = 0; i < 2; ++i) {
                mySplashImages[i] = new (std::nothrow) Image();
                if (mySplashImages[i] != nullptr && myTitleImage != nullptr)
                    mySplashImages[i]->subImage(myTitleImage, 0, 0, LogoRevealWidths[i], logoHeight);
            }
            mySplashImages[2] = myTitleImage;
        }
        mySplashStep = 0;
        myTitleX = (width - logoWidth) / 2;
        myTitleY = (height - logoHeight) / 2;
        if (sound != nullptr)
            sound->play(0);
        return 0;
    }
    case GameFlowState_LogoReveal:
        // Here mySplashStep counts pictures. The timer fires every 250 ms, so steps 0, 1 and 2
        // each show one picture and step 3 ends the reveal after about 750 ms.
        mySplashStep = 0;
        if (timers != nullptr)
            timers->startRepeating(SplashTimer, 250);
        return 0;
    case GameFlowState_LogoHold:
        mySplashImage = myTitleImage;
        if (timers != nullptr)
            timers->start(SplashTimer, 800);
        return 0;
    case GameFlowState_LogoLoad: {
        const int32_t logoWidth = myTitleImage != nullptr ? myTitleImage->width() : 0;
        const int32_t logoHeight = myTitleImage != nullptr ? myTitleImage->height() : 0;
        const int32_t line = myFont != nullptr ? myFont->lineHeight() : 0;
        if (popup != nullptr) {
            popup->showPlain(ValueString(), ValueString());
            // The box goes below the logo with one text line and 10 pixels between: a logo at y
            // 50, 60 high, with a line height of 12 puts it at 50 + 60 + 12 + 10 = 132.
            popup->setLayout(centerX, myTitleY + logoHeight + line + 10, logoWidth, 10, 0x10);
        }
        loadItemLists();
        return 0;
    }
    case GameFlowState_LogoWipe:
        // From here on mySplashStep holds elapsed milliseconds and no longer a picture index.
        // bootTick adds each tick's time and drawBlinds turns it into line counts, so it must
        // start from 0.
        mySplashStep = 0;
        if (popup != nullptr)
            popup->myShown = false;
        if (timers != nullptr)
            timers->start(SplashTimer, 1000);
        // The logo's sound is stopped before the menu music starts.
        if (sound != nullptr)
            sound->stop(true);
        playMenuMusic();
        return 0;
    case GameFlowState_SplashScreen:
        if (popup != nullptr) {
            popup->showImage(mySplashImage, 3000);
            popup->setLayout(centerX, centerY, 0, 0, 0xF0);
        }
        return 1;
    default: return 0;
    }
}

// Runs one tick of the current boot state. A state that is finished writes its successor to next,
// and one that leaves next alone stays current. Time-based states rely on the timer setUpBootState
// started for them.
void GameFlow::bootTick(int32_t ms, bool anyKey, int32_t popupKind, int32_t* next)
{
    GameController* c = myController;
    TimerBank* timers = c != nullptr ? c->timerBank() : nullptr;
    SoundController* sound = c != nullptr ? c->soundController() : nullptr;
    KeyState* keys = c != nullptr ? c->keyState() : nullptr;
    PopupBox* popup = popupBox();
    switch (myState) {
    case GameFlowState_Boot:
        if (myFont == nullptr)
            myFont = new (std::nothrow) Font(0);
        // Straight on, without a set-up or soft-key labels.
        myState = GameFlowState_InitSystem;
        break;
    case GameFlowState_InitSystem: {
        if (c != nullptr)
            c->init();
        // Emptied first, so that a missing resource manager leaves no old names behind.
        myLanguageNames.resize(0);
        if (ResourceManager* manager = resourceManager()) {
            // The count comes from the archive's directory: one that does not fit gives no names.
            const uint32_t languages = manager->languageCount();
            myLanguageNames.resize(languages <= 0x7FFFu ? static_cast<int32_t>(languages) : 0);
            // Runs to the length actually reached, not to the requested count, so a failed resize
            // just gives fewer names.
            for (int32_t i = 0; i < myLanguageNames.length(); ++i) {
                const char16_t* name = manager->languageName(static_cast<uint32_t>(i));
                *myLanguageNames.at(i) = name != nullptr ? ValueString(name) : ValueString();
            }
        }
        // The set-ups that follow place the logo and the boxes by this size, so it is read before
        // the state changes.
        if (c != nullptr)
            c->updateScreenSize();
        if (popup != nullptr) {
            popup->reset(PopupKind_None);
            popup->myFont = myFont;
        }
        *next = GameFlowState_LoadSounds;
        break;
    }
    // Takes several ticks: the first starts the loading thread, later ones poll it and move on
    // once it is idle. Without a sound controller the state is skipped.
    case GameFlowState_LoadSounds:
        if (sound == nullptr) {
            *next = GameFlowState_Intro;
        } else if (!sound->loaderRunning()) {
            // Without a thread the boot goes on without the first sound (play loads it when asked).
            sound->load();
            if (!sound->startLoader(1))
                *next = GameFlowState_Intro;
        } else if (sound->pollLoader() == SoundLoader_Idle) {
            *next = GameFlowState_Intro;
        }
        break;
    case GameFlowState_Intro: {
        GameRoot* root = gameRoot();
        // Only the left soft key dismisses a shown intro; other keys leave it up. With no text the
        // state passes straight through.
        const bool introUp = root != nullptr && root->appIntroText() != nullptr;
        const bool dismissed = introUp && keys != nullptr && keys->isHeld(KeyBit_SoftLeft);
        if (introUp && !dismissed)
            break;
        // Saved before the next state, which loads the settings.
        if (dismissed && c != nullptr)
            c->saveSettings();
        // The sound question comes before LogoLoad. When no intro was shown nothing has loaded the
        // menu images yet, so the frame and the marker are made here.
        loadFrameImages();
        makeSelectionMarker(&mySelectionMarker, c);
        *next = GameFlowState_LoadSettings;
        break;
    }
    case GameFlowState_LoadSettings:
        if (c != nullptr)
            c->loadSettings();
        // Makes the title logo that LogoStart measures and cuts up, so it has to come before the
        // logo states.
        reloadTexts();
        *next = GameFlowState_AskSound;
        break;
    // Both answers share this step; myAnswerYes carries the choice, not the state number.
    case GameFlowState_SoundYes:
    case GameFlowState_SoundNo:
        if (sound != nullptr)
            sound->setSoundEnabled(myAnswerYes);
        *next = GameFlowState_LogoStart;
        break;
    case GameFlowState_LogoStart: *next = GameFlowState_LogoReveal; break;
    case GameFlowState_LogoReveal:
        if (timers != nullptr && timers->tick(SplashTimer, ms))
            ++mySplashStep;
        // The end is tested first, so the picture index stays within the three reveal images. The
        // count check covers an array that could not be allocated.
        if (mySplashStep >= 3)
            *next = GameFlowState_LogoHold;
        else if (mySplashImages != nullptr && mySplashStep < mySplashCount)
            mySplashImage = mySplashImages[mySplashStep];
        break;
    case GameFlowState_LogoHold:
        // A key press ends the hold early; otherwise it lasts the 800 ms set in setUpBootState.
        if (anyKey || (timers != nullptr && timers->tick(SplashTimer, ms)))
            *next = GameFlowState_LogoLoad;
        break;
    case GameFlowState_LogoLoad:
        loadMenuImages();
        *next = GameFlowState_LogoWipe;
        break;
    case GameFlowState_LogoWipe:
        if (anyKey || (timers != nullptr && timers->tick(SplashTimer, ms)))
            *next = GameFlowState_SplashScreen;
        else
            mySplashStep += ms;
        break;
    case GameFlowState_SplashScreen:
        if (sound != nullptr && sound->soundOn() && !sound->isPlaying())
            playMenuMusic();
        // Asking for the same state again sends the change through setState, which may redirect it
        // and otherwise runs the set-up with the image then in mySplashImage.
        if (popupKind == PopupKind_Closed)
            *next = GameFlowState_SplashScreen;
        break;
    case GameFlowState_MenuEntry:
        myMenuEntered = true;
        *next = GameFlowState_MainMenu;
        break;
    default: break;
    }
}

// Handles the level list, the level-set menu and level loading itself and hands every other state
// to bootTick.
void GameFlow::stateTick(int32_t ms, bool anyKey, int32_t popupKind, int32_t* next)
{
    switch (myState) {
    case GameFlowState_LevelList: {
        // The selection moves without a change of state, so the labels are worked out again on
        // every tick. A list not built yet gives -1, which counts as locked.
        const int32_t selection = myMenuList.myParameters.length() > 3 ? *myMenuList.myParameters.at(3) : -1;
        const bool unlocked =
            selection >= 0 && selection < myLevelUnlocked.length() && *myLevelUnlocked.at(selection) != 0;
        if (KeyState* keys = myController != nullptr ? myController->keyState() : nullptr)
            keys->setSoftKeyLabels(unlocked ? 3 : 2);
        break;
    }
    case GameFlowState_LevelSetMenu: levelSetTapTick(); break;
    case GameFlowState_LoadLevel:
        // Back has chosen the level list already: the level is not loaded on.
        if (*next != 0)
            break;
        // One step of level entry per tick, repeated until the level is refused or ready, so the
        // game keeps ticking and drawing meanwhile.
        enterLevelStep();
        if (myLevelEntryStep == LevelEntry_Refused) {
            // A level whose data failed its checks was reset by the level: back to the list.
            loadMenuImages();
            *next = GameFlowState_LevelList;
        } else if (myLevelReady) {
            startModeMusic();
            LevelWorldLink* level = myController != nullptr ? myController->levelWorld() : nullptr;
            if (level != nullptr) {
                level->setIntroShowing(true);
                // Texts shown during play use the level's font; reloadTexts is one place that
                // gives the popup box the front end's font back.
                if (PopupBox* popup = popupBox())
                    popup->myFont = level->hudFont();
            }
            // Used up here, or the next level entry would look ready after its first step.
            myLevelReady = false;
            *next = GameFlowState_PlayStart;
        }
        break;
    default: bootTick(ms, anyKey, popupKind, next); break;
    }
}

void GameFlow::drawBootText(Graphics& graphics)
{
    // The clip is reset first so that the black fill reaches the whole target. Without a font the
    // screen stays black.
    graphics.resetClip();
    graphics.fill(0);
    graphics.setColor(0xFFFFFF);
    if (myFont == nullptr)
        return;
    // The three dots stand in only while no loading text is set, and are kept for later frames.
    if (myLoadingText.isEmpty())
        myLoadingText = ValueString("...");
    const int32_t centerX = myController != nullptr ? myController->myScreenCenterX : 0;
    const int32_t height = myController != nullptr ? myController->myScreenHeight : 0;
    myFont->drawStringAnchored(graphics, myLoadingText, centerX, height / 2, 0x12);
}

// Draws the logo and closes ten black blinds over it, each growing downwards from the top of its
// band as mySplashStep runs through the wipe's milliseconds.
void GameFlow::drawBlinds(Graphics& graphics)
{
    graphics.setColor(0);
    if (myTitleImage == nullptr)
        return;
    myTitleImage->draw(&graphics, myTitleX, myTitleY);
    const int32_t w = myTitleImage->width();
    const int32_t h = myTitleImage->height();
    // Lines per band. For a logo 120 high at 500 ms: 120 * 500 * 4 / 1000 = 240, / 10 = 24, / 3 =
    // 8, + 1 = 9 of the band's 12 rows. The factor 4 / 3 closes the bands after about three
    // quarters of the second, and the + 1 shows a line from the start.
    const int32_t n = ((h * mySplashStep * 4) / 1000 / 10) / 3 + 1;
    for (int32_t band = 0; band < 10; ++band) {
        // Multiplying before dividing spreads the rounding: with a height of 125 the bands start
        // at 0, 12, 25, 37 and so on, leaving no growing gap at the bottom.
        const int32_t y0 = myTitleY + (h * band) / 10;
        for (int32_t j = 0; j < n; ++j)
            graphics.drawLine(myTitleX, y0 + j, myTitleX + w, y0 + j);
    }
}
