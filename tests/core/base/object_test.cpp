/*
 * Pins down type ids and name hashes. Each constructor in a class chain overwrites the id set by
 * its base, so a finished object reports its most derived class even through a root reference. The
 * hash starts from the text's length and takes in one byte per step; nameToId keeps that hash and
 * sets bit 31, and the wide versions narrow each unit to a byte first so that both forms agree.
 */
#include <gtest/gtest.h>

#include "core/base/Identifier.h"
#include "core/base/Object.h"

namespace {

constexpr uint32_t TypeId_TestBase = 0x11111111u;
constexpr uint32_t TypeId_TestDerived = 0x22222222u;

class TestBase : public Object {
public:
    TestBase() { setTypeId(TypeId_TestBase); }
};

class TestDerived : public TestBase {
public:
    TestDerived() { setTypeId(TypeId_TestDerived); }
};

TEST(ObjectTest, ObjectCarriesTheIdOfItsMostDerivedClass)
{
    Object plain;
    EXPECT_EQ(plain.typeId(), 0x0275A643u);
    EXPECT_EQ(Object(0x12345678u).typeId(), 0x12345678u);
    TestBase base;
    EXPECT_EQ(base.typeId(), TypeId_TestBase);
    TestDerived derived;
    const Object& asRoot = derived;
    EXPECT_EQ(asRoot.typeId(), TypeId_TestDerived);
}

TEST(ObjectTest, DeletingThroughTheRootRunsTheDerivedDestructor)
{
    // Static because a local class cannot use an automatic variable of the enclosing function.
    static int destroyed = 0;
    struct Counted : Object {
        ~Counted() override { ++destroyed; }
    };
    Object* object = new Counted;
    delete object;
    EXPECT_EQ(destroyed, 1);
}

struct HashCase {
    const char* text;
    uint32_t hash;
};

TEST(IdentifierTest, HashesOfKnownTexts)
{
    // "abc" starts at its length 3 and runs 0x30 ^ 0x61 = 0x51, 0x510 ^ 0x62 = 0x572, 0x5720 ^
    // 0x63 = 0x5743.
    const HashCase cases[] = {
        {"", 0x0u},
        {"abc", 0x5743u},
        {"\xE9", 0xFFFFFFF9u},  // the byte is sign-extended before the XOR
        {"a", 0x71u},           // h = 1: (1 << 4) ^ 0 ^ 0x61
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(hashIdentifier(c.text), c.hash) << c.text;
        EXPECT_EQ(nameToId(c.text), (c.hash & 0x7FFFFFFFu) | 0x80000000u) << c.text;
    }
    EXPECT_EQ(nameToId(""), 0x80000000u);
    EXPECT_EQ(nameToId("abc"), 0x80005743u);
}

TEST(IdentifierTest, NamesLongerThanSevenBytesFoldTheHighNibbleBack)
{
    // Values computed outside the engine from the recurrence; the last one runs 17 rounds.
    const HashCase cases[] = {
        {"GameApp", 0x317B1670u},
        {"Graphics", 0x0466EF4Fu},
        {"mySecondaryTarget", 0x9913D878u},
    };
    // "Graphics" reaches 0xC0466EF3 before its last byte; shifting drops the top 0xC, which comes
    // back in 0x0466EF30 ^ 0xC ^ 0x73 = 0x0466EF4F.
    for (const HashCase& c : cases)
        EXPECT_EQ(hashIdentifier(c.text), c.hash) << c.text;
    EXPECT_EQ(nameToId("GameApp"), 0xB17B1670u);
    // Bit 31 is already set in this hash, so the id equals it.
    EXPECT_EQ(nameToId("mySecondaryTarget"), 0x9913D878u);
}

TEST(IdentifierTest, CaseSensitiveUnlessFolding)
{
    EXPECT_NE(nameToId("ABC"), nameToId("abc"));
    EXPECT_EQ(hashIdentifier("ABC", true), hashIdentifier("abc"));
    EXPECT_EQ(hashIdentifier("\xC9", true), hashIdentifier("\xC9"));  // only A..Z fold
}

TEST(IdentifierTest, WideNamesHashLikeTheirNarrowForm)
{
    EXPECT_EQ(wideNameToId(u"GameApp"), nameToId("GameApp"));
    EXPECT_EQ(wideNameToId(u""), 0x80000000u);
    EXPECT_EQ(hashWideIdentifier(u"\u00E9"), 0xFFFFFFF9u);
    EXPECT_EQ(hashWideIdentifier(u"ABC", true), hashIdentifier("abc"));
    // Units beyond 8 bits narrow to '?'.
    EXPECT_EQ(hashWideIdentifier(u"a\u20ACb"), hashIdentifier("a?b"));
}

}  // namespace
