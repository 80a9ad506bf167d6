/*
 * Parses key and value lines into a list of owned entries and answers queries by comparing key
 * hashes one after another. load takes each line from readLine, splits and trims it in a scratch
 * copy and hands both halves to add, which turns away keys already held. The typed getters all
 * build on getString, and that on find. loadPropertiesFile chooses between the file and the
 * fallback kept in two file-wide variables; an existing file wins even when it is empty.
 */
#include "core/files/Properties.h"

#include "core/streams/DataInput.h"
#include "core/files/FileInputStream.h"
#include "core/files/FileSystem.h"
#include "core/base/Identifier.h"
#include "core/text/String.h"
#include "core/base/Text.h"

#include <new>

namespace {

PropertiesFallbackFn theFallback = nullptr;
void* theFallbackData = nullptr;

bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Trims [begin, end) of blanks, then terminates it in place; returns the new begin.
char* trimInPlace(char* begin, char* end)
{
    // The terminator is written at the trimmed end, so the byte at end must be writable even when
    // nothing is trimmed.
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    *end = 0;
    return begin;
}

// First position of c before the text's last character, -1 when none: a separator that ends
// the line is not taken as one.
int32_t findBeforeLast(const char* text, int32_t length, char c)
{
    // In "a:b=" the "=" is the last character and goes unseen, so load splits at the ":" and gets
    // key "a" with value "b=".
    for (int32_t i = 0; i < length - 1; ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

// Appends collected bytes to a line in chunks, so a long line is not copied once per byte.
class LineBuilder {
public:
    explicit LineBuilder(ByteString& line) : myLine(line), myCount(0) {}
    void put(char c)
    {
        // One byte of the chunk stays free for the terminator that flush writes, so at most 127
        // bytes are collected at a time.
        if (myCount == sizeof(myChunk) - 1)
            flush();
        myChunk[myCount++] = c;
    }
    void flush()
    {
        myChunk[myCount] = 0;
        if (myCount != 0)
            myLine.append(myChunk);
        myCount = 0;
    }

private:
    ByteString& myLine;
    char myChunk[128];
    uint32_t myCount;
};

}  // namespace

Properties::Properties() : Service(ServiceId_Properties) {}

Properties::~Properties() { clear(); }

void Properties::readLine(DataInput& stream, ByteString& line)
{
    line.clear();
    LineBuilder builder(line);
    while (stream.available() > 0) {
        int8_t c = stream.readS8();
        if (c == '\n')
            break;
        // A zero byte inside the chunk would end the text early when it is appended, and the rest
        // of the chunk would be lost.
        if (c != 0)
            builder.put(static_cast<char>(c));
    }
    // Hands over the last partial chunk; without it a line shorter than 128 bytes would come back
    // empty.
    builder.flush();
}

void Properties::load(DataInput& stream)
{
    clear();
    ByteString line;
    while (stream.available() > 0) {
        readLine(stream, line);
        int32_t length = line.length();
        const char* text = line.c_str();
        if (length == 0 || text == nullptr || text[0] == '!' || text[0] == '#')
            continue;
        // The carriage return of a CR LF line is not part of it, so a separator before it is
        // judged as in an LF line.
        if (text[length - 1] == '\r')
            --length;
        // Trimming writes terminators into the text, so it works on a copy. When memory runs out
        // only this line is passed over.
        char* work = new (std::nothrow) char[static_cast<size_t>(length) + 1];
        if (work == nullptr)
            continue;
        for (int32_t i = 0; i < length; ++i)
            work[i] = text[i];
        work[length] = 0;
        int32_t split = findBeforeLast(work, length, '=');
        if (split < 0)
            split = findBeforeLast(work, length, ':');
        char* key;
        char* value;
        if (split < 0) {
            key = trimInPlace(work, work + length);
            value = work + length;  // the terminator: empty
        } else {
            // Trimming the key writes no further than the separator, so the value after it is
            // untouched. In "name = Bob" the split is 5: the key ends at 4, and the value starts
            // at 6 and is trimmed to begin at 7.
            key = trimInPlace(work, work + split);
            value = trimInPlace(work + split + 1, work + length);
        }
        if (key[0] != 0 && value[0] != 0)
            add(key, value);
        delete[] work;
    }
}

bool Properties::add(const char* key, const char* value)
{
    if (key == nullptr || key[0] == 0 || value == nullptr || value[0] == 0)
        return false;
    uint32_t hash = hashIdentifier(key);
    if (indexOf(hash) >= 0)
        return false;
    PropertyEntry* entry = new (std::nothrow) PropertyEntry();
    if (entry == nullptr)
        return false;
    entry->myKeyHash = hash;
    entry->myValue.assign(value);
    // A value that could not be stored shows as null text. The list does not hold the entry in
    // either failure, so it is deleted here.
    if (entry->myValue.c_str() == nullptr || myEntries.append(entry) != 0) {
        delete entry;
        return false;
    }
    return true;
}

int32_t Properties::indexOf(uint32_t keyHash) const
{
    int32_t n = myEntries.count();
    void** items = myEntries.data();
    for (int32_t i = 0; i < n; ++i) {
        if (static_cast<const PropertyEntry*>(items[i])->myKeyHash == keyHash)
            return i;
    }
    return -1;
}

const PropertyEntry* Properties::find(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    int32_t i = indexOf(hashIdentifier(key));
    return i >= 0 ? static_cast<const PropertyEntry*>(myEntries.data()[i]) : nullptr;
}

bool Properties::has(const char* key) const { return find(key) != nullptr; }

const char* Properties::getString(const char* key) const
{
    const PropertyEntry* entry = find(key);
    // The text belongs to the entry, so the pointer must not be used after clear or load, which
    // delete the entries.
    return entry != nullptr ? entry->myValue.c_str() : nullptr;
}

int32_t Properties::getInt(const char* key) const
{
    const char* value = getString(key);
    return value != nullptr ? parseInt(value) : 0;
}

bool Properties::getBool(const char* key) const
{
    const char* value = getString(key);
    return value != nullptr && compareNarrow(value, "true") == 0;
}

int32_t Properties::count() const { return myEntries.count(); }

void Properties::clear()
{
    int32_t n = myEntries.count();
    void** items = myEntries.data();
    // The list holds untyped pointers, so the entries must be deleted through their real type
    // before the list forgets them.
    for (int32_t i = 0; i < n; ++i)
        delete static_cast<PropertyEntry*>(items[i]);
    myEntries.clear();
}

void setPropertiesFallback(PropertiesFallbackFn fallback, void* userData)
{
    theFallback = fallback;
    theFallbackData = userData;
}

bool loadPropertiesFile(Properties& properties, const char16_t* path, FileSystem* fileSystem)
{
    properties.clear();
    FileSystem* fs = fileSystem != nullptr ? fileSystem : findFileSystem();
    if (fs != nullptr && path != nullptr && fs->exists(path)) {
        // An empty file does not open as a stream; it still stands for no properties.
        FileInputStream file;
        if (file.open(path, fs))
            properties.load(file);
        return true;
    }
    return theFallback != nullptr && theFallback(properties, theFallbackData);
}

void versionString(String& out)
{
    char narrow[100];
    formatNarrow(narrow, sizeof(narrow), "%s.%s", "1", "0");
    char16_t wide[100];
    narrowToWide(wide, narrow);
    out.assignWide(wide);
}

void buildTagString(String& out)
{
    char narrow[100];
    // The date and time are those at which this source was compiled, so rebuilding only other
    // sources leaves them unchanged. The text takes 59 characters and its terminator, which fits
    // the 100 of both buffers.
    formatNarrow(narrow, sizeof(narrow), "\n\n\n\n\n\n$Name: QUORVEL_20090324-1103_B $\n%s %s", __DATE__, __TIME__);
    char16_t wide[100];
    narrowToWide(wide, narrow);
    out.assignWide(wide);
}
