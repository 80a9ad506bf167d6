// Properties: the configuration read from "properties.dat", and the engine's version texts.
//
// The file is 8-bit text, one property per line: key=value or key:value (the first "=" wins;
// without one, the first ":"; a separator that is the line's last character is not seen as one,
// and a line without a separator is a key with an empty value). Lines that are empty or start
// with "!" or "#" are comments. Key and value are trimmed of tab, line feed, form feed, carriage
// return and space; a line ending in CR LF reads like one ending in LF. A line whose key or value
// is empty after trimming adds nothing; the first occurrence of a key wins. Keys are kept only as
// their identifier hash (case-sensitive; keys of equal hash are the same key), values as 8-bit
// strings. Booleans are true only for the exact text "true"; integers are decimal text.
//
// loadPropertiesFile reads the file under its bare name through the file-system service; when
// there is no such file it asks the fallback source (the archive fills it in), and without one
// the table stays empty and every query answers null, 0 or false.
#pragma once

#include "core/text/ByteString.h"
#include "core/containers/PtrArray.h"
#include "core/runtime/Service.h"

#include <cstdint>

class DataInput;
class FileSystem;
class String;

struct PropertyEntry {
    uint32_t myKeyHash;
    ByteString myValue;
};

class Properties : public Service {
public:
    Properties();
    ~Properties() override;

    // Clears the table, then adds the stream's lines.
    void load(DataInput& stream);
    // False for a null or empty key or value, a key already present, or no memory.
    bool add(const char* key, const char* value);
    bool has(const char* key) const;
    // The value's text, or null when the key is null or absent.
    const char* getString(const char* key) const;
    int32_t getInt(const char* key) const;
    bool getBool(const char* key) const;
    // Index of the entry with that key hash in file order, -1 when none.
    int32_t indexOf(uint32_t keyHash) const;
    int32_t count() const;
    void clear();

    // Reads up to and without the next line feed (or the stream's end); zero bytes are dropped.
    static void readLine(DataInput& stream, ByteString& line);

private:
    const PropertyEntry* find(const char* key) const;

    PointerVector myEntries;  // owned PropertyEntry records
};

// The source of the properties when the file is missing: it loads them into the table and
// reports whether it did. The archive sets it to its properties entry.
using PropertiesFallbackFn = bool (*)(Properties& properties, void* userData);
void setPropertiesFallback(PropertiesFallbackFn fallback, void* userData);

// Reads "properties.dat" (or the path given) under that name; true when a file or the fallback
// supplied the properties.
bool loadPropertiesFile(Properties& properties, const char16_t* path = u"properties.dat",
                        FileSystem* fileSystem = nullptr);

// "1.0".
void versionString(String& out);
// The build tag of the about page, with the build's date and time.
void buildTagString(String& out);
