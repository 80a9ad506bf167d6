// Object: the root of every engine class.
//
// An object carries a 32-bit type id next to its virtual table. Each constructor runs its base's
// constructor and then stores its own class's id (setTypeId), so a finished object reports the id
// of its most derived class. Type ids are arbitrary constants: compared, never computed.
// The destructor is the only virtual operation of the root.
#pragma once

#include <cstdint>

// Ids of the foundation classes. Every other class gives its id beside its own declaration.
constexpr uint32_t TypeId_Object = 0x0275A643u;
constexpr uint32_t TypeId_String = 0x43735EB4u;      // also the tag of raw UTF-16 text in streams
constexpr uint32_t TypeId_ByteString = 0x64365E6Eu;  // the only tag a ByteString reads itself under
constexpr uint32_t TypeId_IntHashMap = 0x0017E658u;
constexpr uint32_t TypeId_BlockPool = 0x0016699Cu;
constexpr uint32_t TypeId_PointerVector = 0x36034282u;
constexpr uint32_t ServiceId_Random = 0x64780132u;
constexpr uint32_t TextEncoding_Utf8 = 0xF686AADCu;  // tag of UTF-8 text when a String is read

class Object {
public:
    Object();
    explicit Object(uint32_t typeId);
    virtual ~Object();

    uint32_t typeId() const { return myTypeId; }

protected:
    // Called by a derived constructor after its base's constructor has run.
    void setTypeId(uint32_t typeId) { myTypeId = typeId; }

private:
    uint32_t myTypeId;
};
