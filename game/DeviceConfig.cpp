// The readers of "device.conf" and "softkey.conf": strict byte-at-a-time scanners.
//
// A key runs up to "=" (or the end of the file) and is compared byte for byte; a value runs to
// CR or LF, and after a CR one more byte is consumed (the LF of a CR LF pair). Keys and numbers
// keep at most 31 characters and texts at most 1023: longer input is consumed but cut, and a cut
// key never matches a setting. The remap count is clamped to 255 records.
#include "game/GameRoot.h"

#include "core/FileSystem.h"
#include "core/KeyCodes.h"
#include "core/Path.h"
#include "core/String.h"
#include "core/Text.h"
#include "game/GameServices.h"

#include <cstring>
#include <new>

namespace {

class ConfigScanner {
public:
    explicit ConfigScanner(FileStream* stream) : myStream(stream), myEnded(false) {}

    bool ended() const { return myEnded; }

    bool readByte(uint8_t& out)
    {
        if (myEnded || myStream->read(&out, 1) != 1) {
            myEnded = true;
            return false;
        }
        return true;
    }

    // The key up to "=" into a 32-byte buffer; true when "=" ended it. Over-long keys are cut
    // and marked; the last two bytes of the whole key are kept for the remap key codes.
    bool readKey(char (&key)[GameRoot::ConfigKeyCapacity], bool& overlong, uint8_t& last, uint8_t& beforeLast,
                 int32_t& length)
    {
        length = 0;
        overlong = false;
        last = 0;
        beforeLast = 0;
        uint8_t byte = 0;
        while (readByte(byte)) {
            if (byte == '=') {
                key[length < GameRoot::ConfigKeyCapacity ? length : GameRoot::ConfigKeyCapacity - 1] = 0;
                return true;
            }
            if (length < GameRoot::ConfigKeyCapacity - 1) {
                key[length] = static_cast<char>(byte);
            } else {
                overlong = true;
            }
            beforeLast = last;
            last = byte;
            if (length < GameRoot::ConfigKeyCapacity) {
                ++length;
            }
        }
        key[length < GameRoot::ConfigKeyCapacity ? length : GameRoot::ConfigKeyCapacity - 1] = 0;
        return false;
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
    FileStream* myStream;
    bool myEnded;
};

bool keyIs(const char* key, bool overlong, const char* name)
{
    return !overlong && std::strcmp(key, name) == 0;
}

// The engine key code a remap line's key name gives by its last characters; 0 maps nothing.
uint16_t remapKeyCode(uint8_t last, uint8_t beforeLast)
{
    switch (last) {
    case '0':
        return static_cast<uint16_t>(KeyCode_Num0);
    case '1':
        return static_cast<uint16_t>(beforeLast == '_' ? KeyCode_Num0 + 1 : KeyCode_SoftLeft);
    case '2':
        return static_cast<uint16_t>(beforeLast == '_' ? KeyCode_Num0 + 2 : KeyCode_SoftRight);
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return static_cast<uint16_t>(KeyCode_Num0 + (last - '0'));
    case 'D':
        return static_cast<uint16_t>(KeyCode_End);
    case 'H':
        return static_cast<uint16_t>(KeyCode_Pound);
    case 'K':
        return static_cast<uint16_t>(KeyCode_Back);
    case 'N':
        return static_cast<uint16_t>(beforeLast == 'W' ? KeyCode_Down : KeyCode_Select);
    case 'P':
        return static_cast<uint16_t>(KeyCode_Up);
    case 'R':
        return static_cast<uint16_t>(KeyCode_Star);
    case 'T':
        return static_cast<uint16_t>(beforeLast == 'F' ? KeyCode_Left : KeyCode_Right);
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

void GameRoot::clearAppIntroText()
{
    replaceText(myAppIntroText, nullptr);
}

void GameRoot::readDeviceConf()
{
    freeDeviceSettings();
    myExitOnClamshell = 1;
    myDisableNumpad = 0;
    myDisableVibration = 0;

    FileSystem* files = nullptr;
    FileStream* stream = openConfig(u"device.conf", files);
    if (stream == nullptr) {
        return;
    }
    ConfigScanner scanner(stream);
    char key[ConfigKeyCapacity];
    char value[ConfigKeyCapacity];
    bool overlong = false;
    uint8_t last = 0;
    uint8_t beforeLast = 0;
    int32_t keyLength = 0;

    // First line: any key, "=", the number of remap records.
    bool reading = scanner.readKey(key, overlong, last, beforeLast, keyLength);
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
        reading = scanner.readKey(key, overlong, last, beforeLast, keyLength);
        if (!reading) {
            break;
        }
        scanner.readShortValue(value);
        const size_t valueLength = std::strlen(value);
        KeyRemapPair* record = myKeyRemaps[filled];
        record->myVirtualKey = static_cast<uint16_t>(valueLength >= 2 ? parseHex(value + 2) : 0);
        record->myKeyCode = remapKeyCode(last, keyLength >= 2 ? beforeLast : 0);
    }

    // Setting lines.
    while (reading && !scanner.ended()) {
        scanner.readKey(key, overlong, last, beforeLast, keyLength);
        uint8_t* flag = nullptr;
        if (keyIs(key, overlong, "EXIT_ON_CLAMSHELL")) {
            flag = &myExitOnClamshell;
        } else if (keyIs(key, overlong, "DISABLE_NUMPAD")) {
            flag = &myDisableNumpad;
        } else if (keyIs(key, overlong, "DISABLE_VIBRATION")) {
            flag = &myDisableVibration;
        }
        if (flag != nullptr) {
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
        if (keyIs(key, overlong, "APP_INTRO_TEXT")) {
            replaceText(myAppIntroText, readText(scanner));
            toUpperInPlace(myAppIntroText);
        } else if (keyIs(key, overlong, "CONTROL_TEXT")) {
            replaceText(myControlText, readText(scanner));
            toUpperInPlace(myControlText);
        } else if (keyIs(key, overlong, "SPLASH_TEXT")) {
            replaceText(mySplashText, readText(scanner));
        } else if (keyIs(key, overlong, "TUTORIAL_TEXT_LEVEL_2_INTRO")) {
            replaceText(myTutorialTextLevel2Intro, readText(scanner));
        } else if (keyIs(key, overlong, "VERSION_NUMBER")) {
            replaceText(myVersionNumber, readText(scanner));
        }
        // Any other key consumes nothing more: the next key starts after its "=".
    }
    files->close(stream);
}

void GameRoot::readSoftkeyConf()
{
    myLskPortraitX = -1;
    myRskPortraitX = -1;
    myLskLandscapeX = -1;
    myRskLandscapeX = -1;

    FileSystem* files = nullptr;
    FileStream* stream = openConfig(u"softkey.conf", files);
    if (stream == nullptr) {
        return;
    }
    ConfigScanner scanner(stream);
    char key[ConfigKeyCapacity];
    char value[ConfigKeyCapacity];
    bool overlong = false;
    uint8_t last = 0;
    uint8_t beforeLast = 0;
    int32_t keyLength = 0;
    while (!scanner.ended()) {
        scanner.readKey(key, overlong, last, beforeLast, keyLength);
        int32_t* field = nullptr;
        if (keyIs(key, overlong, "LSK_PORTRAIT_X")) {
            field = &myLskPortraitX;
        } else if (keyIs(key, overlong, "RSK_PORTRAIT_X")) {
            field = &myRskPortraitX;
        } else if (keyIs(key, overlong, "LSK_LANDSCAPE_X")) {
            field = &myLskLandscapeX;
        } else if (keyIs(key, overlong, "RSK_LANDSCAPE_X")) {
            field = &myRskLandscapeX;
        }
        if (field != nullptr) {
            scanner.readShortValue(value);
            *field = parseInt(value);
        }
    }
    files->close(stream);
}
