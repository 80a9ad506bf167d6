// The resource manager: use counts, id resolution, packs, languages and the localisation test.
#include "core/base/Identifier.h"
#include "core/base/Memory.h"
#include "core/resources/ResourceManager.h"
#include "core/resources/ResourcePack.h"
#include "core/text/String.h"
#include "tests/core/resources/archive_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Exercises the manager's whole contract against one small archive: how ids turn into entries, how
// uses are counted, how languages pick their pack, and how a load can be split across threads.
// baseArchive writes the entries and takes the directory as an argument, so a test can vary
// aliases, languages and listed packs; twoLanguages is the usual directory. Most loads go through
// an OpenManager, which holds the archive and the manager together. Two tests repeat their work
// with one allocation failing at a different point each round.
constexpr uint32_t BlobId = 0x03000010u;
constexpr uint32_t EnglishPack = 0x0A000005u;  // low 15 bits 5
constexpr uint32_t GermanPack = 0x0A000006u;
constexpr uint32_t TextId = 0x21FF0021u;  // in pack, kind 1, current language, key 0x21

std::u16string textOf(Resource* r)
{
    if (r == nullptr || r->typeId() != TypeId_TextResource)
        return u"<none>";
    const String* s = static_cast<TextResource*>(r)->text();
    return std::u16string(s->chars(), static_cast<size_t>(s->length()));
}

// The German pack has no text 0x22, so a lookup that fell back to another language's pack would be
// noticed. The directory has to fit these keys: packs 5 and 6, blob 0x10, int list 0x11.
Bytes baseArchive(const DirectoryWriter& directory)
{
    PackWriter english;
    english.addText(0x21, u"Hello", true).addText(0x22, u"Bye", false);
    PackWriter german;
    german.addText(0x21, u"Hallo", false);
    ArchiveWriter w;
    w.addDirectory(directory)
        .addBlob(0x10, Bytes{1, 2, 3, 4, 5})
        .addIntList(0x11, {10, 11})
        .addPack(5, english)
        .addPack(6, german);
    return w.build();
}

// Order matters here: the blob becomes alias word 0 and the int list word 1, English is language 0
// and German language 1. The packs are listed separately from the languages, and in-pack ids with
// a sub id resolve through that list.
DirectoryWriter twoLanguages()
{
    DirectoryWriter d;
    d.alias(BlobId).alias(0x03000011u);
    d.languageSizes(2, 12).language(EnglishPack, u"English").language(GermanPack, u"Deutsch");
    d.pack(EnglishPack).pack(GermanPack);
    return d;
}

TEST(ResourceManager, UseCountsRiseAndTheLastReleaseDeletes)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    Resource* r = nullptr;
    EXPECT_EQ(ResourceLoad_Loaded, m.myManager.load(BlobId, &r));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(TypeId_BlobResource, r->typeId());
    EXPECT_EQ(ResourceLoad_AlreadyLoaded, m.myManager.load(BlobId, &r));
    EXPECT_EQ(ResourceLoad_AlreadyLoaded, m.myManager.load(BlobId, &r));
    EXPECT_EQ(3, r->useCount());
    Resource* got = nullptr;
    EXPECT_TRUE(m.myManager.get(BlobId, &got));
    EXPECT_EQ(r, got);
    // get hands out the pointer without adding a use, so it needs no release.
    EXPECT_EQ(3, r->useCount());
    EXPECT_TRUE(m.myManager.releaseById(BlobId));
    EXPECT_TRUE(m.myManager.releaseById(BlobId));
    EXPECT_EQ(r, m.myManager.mapped(BlobId));
    // The third release matches the third load and deletes the resource, so r must not be used
    // from here on.
    EXPECT_TRUE(m.myManager.releaseById(BlobId));
    EXPECT_EQ(nullptr, m.myManager.mapped(BlobId));
    EXPECT_FALSE(m.myManager.releaseById(BlobId));
    EXPECT_FALSE(m.myManager.get(BlobId, &got));
    EXPECT_EQ(nullptr, got);
}

TEST(ResourceManager, IdsThatLoadNothing)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    // Each row stops at a different step. Two alias words exist, 0 and 1, so word 2 is one past
    // the end. 278 is the directory's own entry: it is in the archive, but its type cannot be made
    // into a resource. Sub id 7 matches neither listed pack, 5 or 6.
    const struct {
        const char* myName;
        uint32_t myId;
    } cases[] = {
        {"id 0", 0},
        {"alias beyond the alias words", 0x06010002u},
        {"composite image", 0x06000000u},
        {"absent archive key", 0x03000099u},
        {"entry whose type has no class", 278},
        {"in-pack id of an unlisted pack", 0x21070021u},
        {"in-pack id before any language", TextId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.myName);
        // Starts as a pointer that is not null and never followed, so the check below proves that
        // a failed load clears it.
        Resource* r = reinterpret_cast<Resource*>(&m);
        EXPECT_EQ(ResourceLoad_Failed, m.myManager.load(c.myId, &r));
        EXPECT_EQ(nullptr, r);
    }
}

TEST(ResourceManager, AliasesResolveOneLevelAndMapUnderTheTarget)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    Resource* r = nullptr;
    EXPECT_EQ(ResourceLoad_Loaded, m.myManager.load(0x06010001u, &r));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(TypeId_IntListResource, r->typeId());
    EXPECT_EQ(0x03000011u, r->id());
    EXPECT_EQ(r, m.myManager.mapped(0x03000011u));
    EXPECT_EQ(nullptr, m.myManager.mapped(0x06010001u));
    // The alias id was never a key in the map, so only the target's id finds the resource.
    EXPECT_FALSE(m.myManager.releaseById(0x06010001u));  // release does not resolve
    EXPECT_TRUE(m.myManager.releaseById(0x03000011u));
}

TEST(ResourceManager, LanguagesSelectTheirPackAndReleaseThePrevious)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    ASSERT_EQ(2u, m.myManager.languageCount());
    EXPECT_EQ(std::u16string(u"Deutsch"), std::u16string(m.myManager.languageName(1)));
    EXPECT_EQ(nullptr, m.myManager.languageName(2));

    ASSERT_TRUE(m.myManager.selectLanguage(0));
    Resource* r = nullptr;
    EXPECT_EQ(ResourceLoad_Loaded, m.myManager.load(TextId, &r));
    EXPECT_EQ(u"Hello", textOf(r));
    EXPECT_EQ(ResourceLoad_Loaded, m.myManager.load(0x21FF0022u, &r));
    EXPECT_EQ(u"Bye", textOf(r));
    m.myManager.releaseById(TextId);
    m.myManager.releaseById(0x21FF0022u);

    ASSERT_TRUE(m.myManager.selectLanguage(1));
    // Selecting a language holds a use of its pack, and changing to another gives that use back,
    // which unloads the English pack here.
    EXPECT_EQ(nullptr, m.myManager.mapped(EnglishPack));
    EXPECT_EQ(ResourceLoad_Loaded, m.myManager.load(TextId, &r));
    EXPECT_EQ(u"Hallo", textOf(r));
    m.myManager.releaseById(TextId);
    EXPECT_EQ(ResourceLoad_Failed, m.myManager.load(0x21FF0022u, &r));  // not in this pack

    // An index past the last language does not keep the old choice: the German pack is released
    // and no language is current.
    EXPECT_FALSE(m.myManager.selectLanguage(2));
    EXPECT_EQ(0u, m.myManager.currentLanguagePackId());
    EXPECT_EQ(nullptr, m.myManager.mapped(GermanPack));
}

TEST(ResourceManager, InPackIdsNameListedPacksBySubId)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    Resource* r = nullptr;
    // Bits 16 to 23 hold the sub id, here 5, where TextId has FF for the current language. No
    // language is selected in this test, so nothing has loaded the pack yet.
    const uint32_t viaSub5 = 0x21050021u;
    EXPECT_EQ(EnglishPack, m.myManager.packIdForId(viaSub5));
    EXPECT_EQ(ResourceLoad_Failed, m.myManager.load(viaSub5, &r));  // pack not loaded
    Resource* pack = nullptr;
    ASSERT_EQ(ResourceLoad_Loaded, m.myManager.load(EnglishPack, &pack));
    // The same id works once its pack is mapped; loading an in-pack id does not bring the pack in
    // by itself.
    EXPECT_EQ(ResourceLoad_Loaded, m.myManager.load(viaSub5, &r));
    EXPECT_EQ(u"Hello", textOf(r));
    // A mapped resource that is not a pack is refused, not read as one.
    const uint32_t viaBlob = 0x21100021u;
    DirectoryWriter d = twoLanguages();
    d.pack(BlobId);
    OpenManager other;
    ASSERT_TRUE(other.open(baseArchive(d)));
    Resource* blob = nullptr;
    ASSERT_EQ(ResourceLoad_Loaded, other.myManager.load(BlobId, &blob));
    EXPECT_EQ(ResourceLoad_Failed, other.myManager.load(viaBlob, &r));
}

TEST(ResourceManager, LocalisationTestShowsEachTextsId)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    ASSERT_TRUE(m.myManager.selectLanguage(0));
    m.myManager.setLocalisationTest(true);
    Resource* r = nullptr;
    // No pack contains key 0x33C. The load succeeds because the text is made from the id itself,
    // without looking into the pack.
    EXPECT_EQ(ResourceLoad_Loaded, m.myManager.load(0x21FF033Cu, &r));
    EXPECT_EQ(u"0x21ff033c", textOf(r).substr(0, 10));
    // Only texts of the current language: another kind in the same pack reads the pack.
    EXPECT_EQ(ResourceLoad_Failed, m.myManager.load(0x22FF033Cu, &r));
}

TEST(ResourceManager, DirectoryWithoutLanguageData)
{
    DirectoryWriter d;
    // Two languages are written but with 0 bytes of data each, and the manager then reports none.
    // The pack list behind them still has to be read from the right place, which the checks on the
    // pack id show.
    d.languageSizes(0, 8).language(EnglishPack, u"x").language(GermanPack, u"y").pack(EnglishPack);
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(d)));
    EXPECT_EQ(0u, m.myManager.languageCount());
    ASSERT_EQ(1u, m.myManager.packCount());
    EXPECT_EQ(EnglishPack, m.myManager.packIds()[0]);
}

TEST(ResourceManager, DirectIdsAddAndDelete)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    Resource* r = nullptr;
    ResourceNameRequest request{TypeId_DataBlob, nullptr, "scratch"};
    EXPECT_EQ(ResourceLoad_Made, m.myManager.loadByName(request, &r));
    ASSERT_NE(nullptr, r);
    // A resource made by name gets its id from the name, so both ways of asking reach the same
    // object.
    EXPECT_EQ(nameToId("scratch"), r->id());
    EXPECT_FALSE(m.myManager.add(r));  // already this manager's

    BlobResource* own = new BlobResource();
    EXPECT_EQ(ResourceLoad_Made, m.myManager.registerNamedResource(own, "target", nullptr, TypeId_DataBlob));
    Resource* found = nullptr;
    EXPECT_TRUE(m.myManager.getByName("target", &found));
    EXPECT_EQ(own, found);
    // The manager holds only a pointer to the object, so the entry has to go with it; a lookup
    // would otherwise return freed memory.
    delete own;  // deleting it directly takes it out of the map
    EXPECT_FALSE(m.myManager.getByName("target", &found));

    EXPECT_TRUE(m.myManager.deleteByName("scratch"));
    EXPECT_EQ(nullptr, m.myManager.mapped(nameToId("scratch")));
}

TEST(ResourceManager, FailedReloadAddsNoUse)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    BlobResource* shell = new BlobResource();  // mapped but never loaded
    ASSERT_TRUE(m.myManager.add(shell));
    EXPECT_EQ(1, shell->useCount());
    Resource* r = nullptr;
    EXPECT_EQ(ResourceLoad_Failed, m.myManager.load(0, &r));
    // The shell is found in the map but cannot be loaded. The count has to stay at 1, or a caller
    // that saw the failure and released nothing would leave a use behind.
    EXPECT_EQ(ResourceLoad_Failed, m.myManager.loadById(&r, shell->id(), 0, nullptr));
    EXPECT_EQ(1, shell->useCount());
    EXPECT_TRUE(m.myManager.deleteById(shell->id()));
}

TEST(ResourceManager, ListsCountEveryElement)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    // Lists end with id 0, which is not loaded itself.
    const uint32_t ids[] = {BlobId, 0x03000011u, 0};
    EXPECT_TRUE(m.myManager.loadList(ids));
    const uint32_t withMissing[] = {BlobId, 0x03000099u, 0};
    EXPECT_FALSE(m.myManager.loadList(withMissing));
    // The failed list is not rolled back: its blob was loaded before the missing id was met, so
    // the blob now has one use from each list.
    EXPECT_EQ(2, m.myManager.mapped(BlobId)->useCount());
    // Takes the blob from 2 uses to 1 and removes the int list, which had only one.
    EXPECT_TRUE(m.myManager.releaseList(ids));
    // The result is the last release's: the int list is gone by now.
    EXPECT_FALSE(m.myManager.releaseList(ids));
    EXPECT_EQ(nullptr, m.myManager.mapped(BlobId));
    const uint32_t empty[] = {0};
    EXPECT_FALSE(m.myManager.releaseList(empty));
}

TEST(ResourceManager, EveryAllocationFailureIsHandled)
{
    const Bytes archive = baseArchive(twoLanguages());
    // Round n lets the guard make one allocation fail, a later one each time. Once n is beyond the
    // allocations the work needs, the guard does not fire; that round has to succeed and ends the
    // loop. In the rounds before it the failure has to reach the caller, so an allocation whose
    // failure went unnoticed would fail the test.
    for (int32_t n = 0;; ++n) {
        OpenManager m;
        bool ok = false;
        bool fired = false;
        {
            // The guard covers only the loading steps and is gone before the results are checked.
            MemFailGuard guard(n);
            ok = m.open(archive) && m.myManager.selectLanguage(0);
            Resource* r = nullptr;
            ok = ok && m.myManager.load(TextId, &r) == ResourceLoad_Loaded;
            ok = ok && m.myManager.load(BlobId, &r) == ResourceLoad_Loaded;
            fired = guard.fired();
        }
        if (!fired) {
            EXPECT_TRUE(ok);
            break;
        }
        EXPECT_FALSE(ok);
    }
}

// A load split for another thread: the decode happens on that thread while this one keeps using
// the manager, and the result is mapped only when this thread finishes it.
TEST(DetachedLoad, DecodesElsewhereAndMapsOnlyWhenFinished)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    ASSERT_TRUE(m.myManager.selectLanguage(0));
    // Both loads are used by reference on the other thread, so they have to outlive its join.
    DetachedLoad blob;
    DetachedLoad text;
    // Beginning and finishing touch the manager and stay on this thread; only run, which works on
    // the DetachedLoad, moves to the other one.
    ASSERT_TRUE(m.myManager.beginDetachedLoad(BlobId, blob));
    ASSERT_TRUE(m.myManager.beginDetachedLoad(TextId, text));
    EXPECT_EQ(nullptr, m.myManager.mapped(BlobId));
    std::thread other([&] {
        blob.run();
        text.run();
    });
    for (int32_t i = 0; i < 50; ++i) {
        Resource* r = nullptr;
        ASSERT_EQ(ResourceLoad_Loaded, m.myManager.load(0x03000011u, &r));
        ASSERT_TRUE(m.myManager.release(&r));
    }
    // Finishing takes over the decoded result, so the decode has to be over first. Joining alone
    // maps nothing, as the next check shows.
    other.join();
    EXPECT_EQ(nullptr, m.myManager.mapped(BlobId));
    Resource* r = nullptr;
    ASSERT_EQ(ResourceLoad_Loaded, m.myManager.finishDetachedLoad(blob, &r));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(TypeId_BlobResource, r->typeId());
    EXPECT_EQ(5u, r->payloadSize());
    EXPECT_EQ(1, r->useCount());
    EXPECT_EQ(r, m.myManager.mapped(BlobId));
    ASSERT_EQ(ResourceLoad_Loaded, m.myManager.finishDetachedLoad(text, &r));
    EXPECT_EQ(u"Hello", textOf(r));
    // Finished once: a second finish has nothing.
    EXPECT_EQ(ResourceLoad_Failed, m.myManager.finishDetachedLoad(text, &r));
    EXPECT_EQ(nullptr, r);

    // A loaded id needs no decode: finishing adds a use.
    ASSERT_TRUE(m.myManager.beginDetachedLoad(BlobId, blob));
    blob.run();
    EXPECT_EQ(ResourceLoad_AlreadyLoaded, m.myManager.finishDetachedLoad(blob, &r));
    // One use from the first finish and one from this.
    EXPECT_EQ(2, r->useCount());
}

TEST(DetachedLoad, AnIdLoadedMeanwhileKeepsItsOneObject)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    DetachedLoad load;
    ASSERT_TRUE(m.myManager.beginDetachedLoad(BlobId, load));
    load.run();
    Resource* first = nullptr;
    ASSERT_EQ(ResourceLoad_Loaded, m.myManager.load(BlobId, &first));
    Resource* r = nullptr;
    // The decoded copy is not mapped over the object that callers already hold. The caller gets
    // that first object with one more use, which makes 2.
    EXPECT_EQ(ResourceLoad_AlreadyLoaded, m.myManager.finishDetachedLoad(load, &r));
    EXPECT_EQ(first, r);
    EXPECT_EQ(2, first->useCount());
}

TEST(DetachedLoad, WhatCannotBeReadFailsAndWhatIsNotFinishedIsFreed)
{
    OpenManager m;
    ASSERT_TRUE(m.open(baseArchive(twoLanguages())));
    // The ids fail for different reasons: no id, no such key in the archive, an id made from a
    // name, and a text with no language to look in. After a failed begin, run and finish may still
    // be called, and finish reports the failure with a null result.
    for (uint32_t id : {0u, 0x03000077u, nameToId("scratch"), TextId /* no language selected */}) {
        DetachedLoad load;
        EXPECT_FALSE(m.myManager.beginDetachedLoad(id, load)) << std::hex << id;
        load.run();
        Resource* r = nullptr;
        EXPECT_EQ(ResourceLoad_Failed, m.myManager.finishDetachedLoad(load, &r)) << std::hex << id;
        EXPECT_EQ(nullptr, r);
    }
    {
        // Begun and decoded, never finished: the destructor frees it (the sanitizer build checks).
        DetachedLoad load;
        ASSERT_TRUE(m.myManager.beginDetachedLoad(BlobId, load));
        load.run();
    }
    EXPECT_EQ(nullptr, m.myManager.mapped(BlobId));
    // Counts through the allocations of begin, run and finish, as the test of the plain load does.
    // The manager is shared by all rounds here, so a failed round must leave nothing mapped, or
    // the next one would find the blob already loaded.
    for (int32_t n = 0;; ++n) {
        DetachedLoad load;
        Resource* r = nullptr;
        int32_t result = ResourceLoad_Failed;
        bool fired = false;
        {
            MemFailGuard guard(n);
            // The result of begin is not looked at, because a failure there has to come out of
            // finish as well.
            m.myManager.beginDetachedLoad(BlobId, load);
            load.run();
            result = m.myManager.finishDetachedLoad(load, &r);
            fired = guard.fired();
        }
        if (!fired) {
            EXPECT_EQ(ResourceLoad_Loaded, result);
            break;
        }
        EXPECT_EQ(ResourceLoad_Failed, result) << "allocation " << n;
        EXPECT_EQ(nullptr, m.myManager.mapped(BlobId)) << "allocation " << n;
    }
}

TEST(ResourceManager, OpenFailsWithoutItsDirectory)
{
    OpenManager m;
    // Calls the base class's open, which opens just the archive; OpenManager's own would open the
    // manager too. The archive holds a single blob and no directory.
    ASSERT_TRUE(m.OpenArchive::open(ArchiveWriter().addBlob(1, Bytes{1}).build()));
    EXPECT_FALSE(m.myManager.open(&m.myArchive, 500, 33, true));
    // After the failed open the manager does not hold on to the archive.
    EXPECT_EQ(nullptr, m.myManager.archive());
    EXPECT_FALSE(m.myManager.open(nullptr, 500, 33, true));
}

}  // namespace
