// The readers of "device.conf" and "softkey.conf": strict byte-at-a-time scanners over a read
// buffer. No real configuration comes near 64 KB: a larger file is read up to that size only,
// with a line on stderr.
//
// A key runs up to "=" (or the end of the file) and is compared byte for byte; a value runs to
// CR or LF, and after a CR one more byte is consumed (the LF of a CR LF pair). Keys and numbers
// keep at most 31 characters and texts at most 1023: longer input is consumed but cut, and a cut
// key never matches a setting. The remap count is clamped to 255 records.
#include "game/GameRoot.h"

#include "core/files/FileSystem.h"
#include "core/seams/KeyCodes.h"
#include "core/files/Path.h"
#include "core/text/String.h"
#include "core/base/Text.h"
#include "game/GameServices.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

// One key as read: cut to 31 characters (and then marked overlong, so it matches no setting),
// with the last two bytes of the whole key and its length (at most 32) for the remap key codes.
struct ConfigKey {
    char myText[GameRoot::ConfigKeyCapacity];
    bool myOverlong = false;
    uint8_t myLast = 0;
    uint8_t myBeforeLast = 0;
    int32_t myLength = 0;

    bool is(const char* name) const { return !myOverlong && std::strcmp(myText, name) == 0; }
};

FileStream* openConfig(const char16_t* name, FileSystem*& files);

// Reads one configuration file of the data directory, open while the scanner lives; a missing
// file leaves it closed.
class ConfigScanner {
public:
    static constexpr uint32_t ReadLimit = 64 * 1024;

    explicit ConfigScanner(const char16_t* name)
        : myName(name), myFiles(nullptr), myStream(nullptr), myEnded(false), myNext(0), myFill(0), myTotal(0)
    {
        myStream = openConfig(name, myFiles);
    }
    ~ConfigScanner()
    {
        if (myStream != nullptr) {
            myFiles->close(myStream);
        }
    }
    ConfigScanner(const ConfigScanner&) = delete;
    ConfigScanner& operator=(const ConfigScanner&) = delete;

    bool isOpen() const { return myStream != nullptr; }
    bool ended() const { return myEnded; }

    bool readByte(uint8_t& out)
    {
        if (myNext == myFill && !refill()) {
            myEnded = true;
            return false;
        }
        out = myBuffer[myNext++];
        return true;
    }

    // The key up to "="; true when "=" ended it.
    bool readKey(ConfigKey& key)
    {
        constexpr int32_t capacity = GameRoot::ConfigKeyCapacity;
        key.myLength = 0;
        key.myOverlong = false;
        key.myLast = 0;
        key.myBeforeLast = 0;
        uint8_t byte = 0;
        bool ended = false;
        while (readByte(byte)) {
            if (byte == '=') {
                ended = true;
                break;
            }
            if (key.myLength < capacity - 1) {
                key.myText[key.myLength] = static_cast<char>(byte);
            } else {
                key.myOverlong = true;
            }
            key.myBeforeLast = key.myLast;
            key.myLast = byte;
            if (key.myLength < capacity) {
                ++key.myLength;
            }
        }
        key.myText[key.myLength < capacity ? key.myLength : capacity - 1] = 0;
        return ended;
    }

    // The bytes up to the line end, each through the sink; after a CR one more byte goes.
    template <typename Sink>
    void readLine(Sink sink)
    {
        uint8_t byte = 0;
        while (readByte(byte)) {
            if (byte == '\r') {
                uint8_t pairByte = 0;
                readByte(pairByte);
                return;
            }
            if (byte == '\n') {
                return;
            }
            sink(byte);
        }
    }

    // A value of at most 31 characters.
    void readShortValue(char (&value)[GameRoot::ConfigKeyCapacity])
    {
        int32_t length = 0;
        readLine([&](uint8_t byte) {
            if (length < GameRoot::ConfigKeyCapacity - 1) {
                value[length++] = static_cast<char>(byte);
            }
        });
        value[length] = 0;
    }

private:
    // The next piece of the file, up to the read limit; false at its end.
    bool refill()
    {
        if (myEnded) {
            return false;
        }
        myNext = 0;
        myFill = 0;
        if (myTotal >= ReadLimit) {
            uint8_t more = 0;
            if (myStream->read(&more, 1) == 1) {
                char name[32] = {};
                for (size_t i = 0; i + 1 < sizeof name && myName[i] != 0; ++i) {
                    name[i] = static_cast<char>(myName[i]);
                }
                std::fprintf(stderr, "quorvel: %s is larger than %u KB: only its first %u KB are read\n", name,
                             static_cast<unsigned>(ReadLimit / 1024), static_cast<unsigned>(ReadLimit / 1024));
            }
            return false;
        }
        const uint32_t room = ReadLimit - myTotal;
        myFill = myStream->read(myBuffer, room < sizeof myBuffer ? room : static_cast<uint32_t>(sizeof myBuffer));
        if (myFill > sizeof myBuffer) {
            myFill = 0;
        }
        myTotal += myFill;
        return myFill > 0;
    }

    const char16_t* myName;
    FileSystem* myFiles;
    FileStream* myStream;
    bool myEnded;
    uint8_t myBuffer[4096];
    uint32_t myNext;
    uint32_t myFill;
    uint32_t myTotal;
};

// The field a setting line's key names in the table; null for any other key.
template <typename T, size_t N>
T* settingNamed(const ConfigKey& key, const std::pair<const char*, T*> (&settings)[N])
{
    for (const std::pair<const char*, T*>& setting : settings) {
        if (key.is(setting.first)) {
            return setting.second;
        }
    }
    return nullptr;
}

// The engine key code a remap line's key name gives by its last characters; 0 maps nothing.
uint16_t remapKeyCode(uint8_t last, uint8_t beforeLast)
{
    switch (last) {
    case '0': return static_cast<uint16_t>(KeyCode_Num0);
    case '1': return static_cast<uint16_t>(beforeLast == '_' ? KeyCode_Num0 + 1 : KeyCode_SoftLeft);
    case '2': return static_cast<uint16_t>(beforeLast == '_' ? KeyCode_Num0 + 2 : KeyCode_SoftRight);
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': return static_cast<uint16_t>(KeyCode_Num0 + (last - '0'));
    case 'D': return static_cast<uint16_t>(KeyCode_End);
    case 'H': return static_cast<uint16_t>(KeyCode_Pound);
    case 'K': return static_cast<uint16_t>(KeyCode_Back);
    case 'N': return static_cast<uint16_t>(beforeLast == 'W' ? KeyCode_Down : KeyCode_Select);
    case 'P': return static_cast<uint16_t>(KeyCode_Up);
    case 'R': return static_cast<uint16_t>(KeyCode_Star);
    case 'T': return static_cast<uint16_t>(beforeLast == 'F' ? KeyCode_Left : KeyCode_Right);
    default:
        // 'E' names no key; any other character sets none either.
        return static_cast<uint16_t>(KeyCode_None);
    }
}

// Reads a text value to the line end ('|' becomes a line feed) into a new buffer; null when it
// cannot be allocated.
char16_t* readText(ConfigScanner& scanner)
{
    char16_t buffer[GameRoot::ConfigTextCapacity];
    int32_t length = 0;
    scanner.readLine([&](uint8_t byte) {
        if (length < GameRoot::ConfigTextCapacity - 1) {
            buffer[length++] = byte == '|' ? u'\n' : static_cast<char16_t>(byte);
        }
    });
    buffer[length] = 0;
    char16_t* text = new (std::nothrow) char16_t[length + 1];
    if (text != nullptr) {
        std::memcpy(text, buffer, sizeof(char16_t) * static_cast<size_t>(length + 1));
    }
    return text;
}

void replaceText(char16_t*& field, char16_t* text)
{
    delete[] field;
    field = text;
}

// Opens a configuration file of the data directory; null when it is missing.
FileStream* openConfig(const char16_t* name, FileSystem*& files)
{
    files = fileSystemService();
    if (files == nullptr) {
        return nullptr;
    }
    String path;
    makeDataDirPath(path, name, files);
    if (!files->exists(path.chars())) {
        return nullptr;
    }
    return files->open(path.chars(), FileMode_Read);
}

}  // namespace

void GameRoot::freeDeviceSettings()
{
    if (myKeyRemaps != nullptr) {
        for (int32_t i = 0; i < myKeyRemapCount; ++i) {
            delete myKeyRemaps[i];
        }
        delete[] myKeyRemaps;
        myKeyRemaps = nullptr;
    }
    myKeyRemapCount = 0;
    replaceText(myAppIntroText, nullptr);
    replaceText(myControlText, nullptr);
    replaceText(mySplashText, nullptr);
    replaceText(myTutorialTextLevel2Intro, nullptr);
    replaceText(myVersionNumber, nullptr);
}

void GameRoot::clearAppIntroText() { replaceText(myAppIntroText, nullptr); }

void GameRoot::readDeviceConf()
{
    freeDeviceSettings();
    myExitOnClamshell = 1;
    myDisableNumpad = 0;
    myDisableVibration = 0;

    ConfigScanner scanner(u"device.conf");
    if (!scanner.isOpen()) {
        return;
    }
    ConfigKey key;
    char value[ConfigKeyCapacity];

    // First line: any key, "=", the number of remap records.
    bool reading = scanner.readKey(key);
    if (reading) {
        scanner.readShortValue(value);
        int32_t count = parseInt(value);
        if (count > MaxRemapRecords) {
            count = MaxRemapRecords;
        }
        if (count > 0) {
            KeyRemapPair** table = new (std::nothrow) KeyRemapPair*[count];
            int32_t made = 0;
            if (table != nullptr) {
                for (; made < count; ++made) {
                    table[made] = new (std::nothrow) KeyRemapPair{0, 0};
                    if (table[made] == nullptr) {
                        break;
                    }
                }
                if (made < count) {
                    for (int32_t i = 0; i < made; ++i) {
                        delete table[i];
                    }
                    delete[] table;
                    table = nullptr;
                }
            }
            if (table != nullptr) {
                myKeyRemaps = table;
                myKeyRemapCount = count;
            }
        }
    }

    // Remap lines: a key name whose last characters choose the key code, "=", two prefix
    // characters and the virtual key in hex.
    for (int32_t filled = 0; reading && myKeyRemaps != nullptr && filled < myKeyRemapCount; ++filled) {
        reading = scanner.readKey(key);
        if (!reading) {
            break;
        }
        scanner.readShortValue(value);
        const size_t valueLength = std::strlen(value);
        KeyRemapPair* record = myKeyRemaps[filled];
        record->myVirtualKey = static_cast<uint16_t>(valueLength >= 2 ? parseHex(value + 2) : 0);
        record->myKeyCode = remapKeyCode(key.myLast, key.myLength >= 2 ? key.myBeforeLast : 0);
    }

    // Setting lines.
    const std::pair<const char*, uint8_t*> flags[] = {
        {"EXIT_ON_CLAMSHELL", &myExitOnClamshell},
        {"DISABLE_NUMPAD", &myDisableNumpad},
        {"DISABLE_VIBRATION", &myDisableVibration},
    };
    while (reading && !scanner.ended()) {
        scanner.readKey(key);
        if (uint8_t* flag = settingNamed(key, flags)) {
            uint8_t byte = 0;
            if (scanner.readByte(byte)) {
                *flag = byte == '0' ? 0 : 1;
                // The line end; a CR LF pair counts as one.
                uint8_t end = 0;
                if (scanner.readByte(end) && end == '\r') {
                    scanner.readByte(end);
                }
            }
            continue;
        }
        if (key.is("APP_INTRO_TEXT")) {
            replaceText(myAppIntroText, readText(scanner));
            toUpperInPlace(myAppIntroText);
        } else if (key.is("CONTROL_TEXT")) {
            replaceText(myControlText, readText(scanner));
            toUpperInPlace(myControlText);
        } else if (key.is("SPLASH_TEXT")) {
            replaceText(mySplashText, readText(scanner));
        } else if (key.is("TUTORIAL_TEXT_LEVEL_2_INTRO")) {
            replaceText(myTutorialTextLevel2Intro, readText(scanner));
        } else if (key.is("VERSION_NUMBER")) {
            replaceText(myVersionNumber, readText(scanner));
        }
        // Any other key consumes nothing more: the next key starts after its "=".
    }
}

void GameRoot::readSoftkeyConf()
{
    myLskPortraitX = -1;
    myRskPortraitX = -1;
    myLskLandscapeX = -1;
    myRskLandscapeX = -1;

    ConfigScanner scanner(u"softkey.conf");
    if (!scanner.isOpen()) {
        return;
    }
    ConfigKey key;
    char value[ConfigKeyCapacity];
    const std::pair<const char*, int32_t*> positions[] = {
        {"LSK_PORTRAIT_X", &myLskPortraitX},
        {"RSK_PORTRAIT_X", &myRskPortraitX},
        {"LSK_LANDSCAPE_X", &myLskLandscapeX},
        {"RSK_LANDSCAPE_X", &myRskLandscapeX},
    };
    while (!scanner.ended()) {
        scanner.readKey(key);
        if (int32_t* field = settingNamed(key, positions)) {
            scanner.readShortValue(value);
            *field = parseInt(value);
        }
    }
}
