// Traps: their set-up by theme and type when the level loads, the carrier pairs, and the trap pass
// of the level step.
#include "level/LevelWorld.h"

#include "core/base/ValueLatch.h"
#include "draw2d/Image.h"
#include "level/LevelArrays.h"
#include "level/TrapTypes.h"

#include <new>

namespace {

constexpr int32_t TrapImageId = 655;
constexpr int32_t TrapMarkImageId = 409;
constexpr int32_t NoSecond = -1;

// The animations of a theme's trap type: the main one (resource, sheet image, data-table group,
// image-id list) and, when secondGroup is not NoSecond, a second of the same resource playing
// sequence 1 for ever; the main one of a carrier idles through sequence 0 for ever.
struct TrapSetUp {
    int32_t myTheme;
    int32_t myType;
    int32_t myResource;
    int32_t mySheet;
    int32_t myGroup;
    int32_t myList;
    int32_t mySecondGroup;
    int32_t mySharedImage;  // 0, TrapImageId or TrapMarkImageId
};

constexpr TrapSetUp TrapSetUps[] = {
    {0, TrapType_Grabber, 0x300030A, 850, 0, 57, 728, TrapImageId},
    {0, TrapType_Snapper, 0x30001DA, 477, 0, 84, NoSecond, TrapMarkImageId},
    {1, TrapType_Contact, 0x300018C, 560, 0, 56, 0, 0},
    {1, TrapType_Carrier, 0x3000342, 587, 0, 83, NoSecond, 0},
    {2, TrapType_Grabber, 0x300030A, 850, 0, 57, NoSecond, TrapImageId},
    {2, TrapType_Snapper, 0x3000320, 709, 366, 24, NoSecond, 0},
    {2, TrapType_Crusher, 0x300023B, 554, 697, 73, NoSecond, 0},
};

const TrapSetUp* findSetUp(int32_t theme, int32_t type)
{
    for (const TrapSetUp& s : TrapSetUps)
        if (s.myTheme == theme && s.myType == type)
            return &s;
    return nullptr;
}

bool atLastFrame(const Animation& a) { return a.frame() == a.frameCount() - 1; }

// A carrier takes a creature that walks, falls, climbs, floats, jumps or works, and sets it down
// walking. Never one that is dying, exploding, leaving or gone (it would come back to life), nor
// a blocker (its solid box and block zone would stay behind), nor one carried already.
bool carriable(int32_t state)
{
    switch (state) {
    case CreatureState_Climb:
    case CreatureState_Float:
    case CreatureState_Build:
    case CreatureState_ClearAhead:
    case CreatureState_CarveDiagonal:
    case CreatureState_ClearDown:
    case CreatureState_ZoneCrawl:
    case CreatureState_Throw:
    case CreatureState_LongJump:
    case CreatureState_CarveAhead:
    case CreatureState_CeilingJump:
    case CreatureState_HighJump:
    case CreatureState_Walk:
    case CreatureState_Fall:
    case CreatureState_BuildDone: return true;
    default: return false;
    }
}

// A creature's box: 12 wide, 17 high, above its foot row.
constexpr int32_t BoxWidth = 12;
constexpr int32_t BoxHeight = 17;

}  // namespace

void LevelWorld::setUpTrap(int32_t index)
{
    if (index < 0 || index >= myTrapType.length() || index >= myTrapAnimations.length() ||
        index >= myTrapAnimations2.length())
        return;
    const int32_t type = *myTrapType.at(index);
    const TrapSetUp* s = findSetUp(myTheme, type);
    if (!s)
        return;
    Animation* main = newAnimation(s->myResource, s->mySheet, s->myList, s->myGroup);
    if (main && type == TrapType_Carrier)
        main->setSequence(0, -1);
    deleteAndNull(*myTrapAnimations.at(index));
    *myTrapAnimations.at(index) = main;
    if (s->mySecondGroup != NoSecond) {
        Animation* second = newAnimation(s->myResource, s->mySheet, s->myList, s->mySecondGroup);
        if (second)
            second->setSequence(1, -1);
        deleteAndNull(*myTrapAnimations2.at(index));
        *myTrapAnimations2.at(index) = second;
    }
    if (s->mySharedImage == TrapImageId && !myTrapImage)
        myTrapImage = new (std::nothrow) Image(TrapImageId);
    if (s->mySharedImage == TrapMarkImageId && !myTrapImage2)
        myTrapImage2 = new (std::nothrow) Image(TrapMarkImageId);
    if (type == TrapType_Carrier) {
        // Carriers pair up in the order of their traps; one that cannot be made leaves its trap
        // without a carrier (it then only animates).
        ValueLatch* carrier = new (std::nothrow) ValueLatch(index);
        if (carrier && !appendValue(myCarriers, carrier))
            delete carrier;
    }
}

int32_t LevelWorld::findCarrier(int32_t trapIndex) const
{
    for (int32_t k = 0; k < myCarriers.length(); ++k) {
        const ValueLatch* c = *myCarriers.at(k);
        if (c && c->id() == trapIndex)
            return k;
    }
    return -1;
}

int32_t LevelWorld::carrierPartner(int32_t carrier) { return (carrier & 1) == 0 ? carrier + 1 : carrier - 1; }

namespace {

// Every per-trap list holds this many traps (they only differ after a failed allocation).
int32_t trapCount(const LevelWorld& w)
{
    const int32_t lengths[] = {w.myTrapX.length(),      w.myTrapY.length(),          w.myTrapType.length(),
                               w.myTrapStates.length(), w.myTrapAnimations.length(), w.myTrapAnimations2.length()};
    int32_t n = lengths[0];
    for (int32_t l : lengths)
        n = l < n ? l : n;
    return n;
}

ValueLatch* carrierAt(LevelWorld& w, int32_t k)
{
    return k >= 0 && k < w.myCarriers.length() ? *w.myCarriers.at(k) : nullptr;
}

}  // namespace

bool LevelWorld::carrierContact(int32_t t, int32_t i)
{
    if (t < 0 || t >= trapCount(*this) || !isCreature(i) || i >= myCreatureDir.length() || i >= myCreatureX.length() ||
        i >= myCreatureY.length())
        return false;
    ValueLatch* carrier = carrierAt(*this, findCarrier(t));
    uint8_t& going = *myTrapStates.at(t);
    if (!carrier || carrier->value() != 0 || going)
        return false;
    const int32_t tx = *myTrapX.at(t);
    const int32_t ty = *myTrapY.at(t);
    const int32_t px = *myCreatureDir.at(i) == CreatureDir_Right ? tx + 8 : tx + 23;
    if (carrier->pending() != -1 ||
        !pointInRect(px, ty - 37, *myCreatureX.at(i), *myCreatureY.at(i) - BoxHeight, BoxWidth, BoxHeight))
        return false;
    going = 1;
    if (Animation* a = *myTrapAnimations.at(t))
        a->setSequence(1, -1);
    return true;
}

void LevelWorld::updateTraps()
{
    const int32_t traps = trapCount(*this);
    for (int32_t i = 0; i < traps; ++i) {
        Animation* a = *myTrapAnimations.at(i);
        // A trap that its theme gives no animation does nothing; nor does one whose animation
        // has no frames (its resource is missing), which would otherwise stand at its last frame
        // and end the pass whenever it is set going.
        if (!a || a->frameCount() == 0)
            continue;
        Animation* b = *myTrapAnimations2.at(i);
        const int32_t tx = *myTrapX.at(i);
        const int32_t ty = *myTrapY.at(i);
        const int32_t type = *myTrapType.at(i);
        uint8_t& going = *myTrapStates.at(i);

        if (myTheme == 1 && type == TrapType_Carrier) {
            const int32_t k = findCarrier(i);
            ValueLatch* carrier = carrierAt(*this, k);
            if (!going) {
                if (carrier && carrier->pending() != -1) {
                    // A creature is on its way here: this trap receives it.
                    going = 1;
                    a->setSequence(1, -1);
                    carrier->setValue(1);
                } else if (atLastFrame(*a)) {
                    a->setFrame(0);
                } else {
                    a->nextFrame();
                }
                continue;
            }
            if (carrier && carrier->value() == 0) {
                // Sending: the last carrier of an odd number has no partner and sends nothing.
                ValueLatch* partner = carrierAt(*this, carrierPartner(k));
                const int32_t f = a->frame();
                if (partner && partner->pending() == -1 && f >= 8 && f <= 10) {
                    for (int32_t c = 0; c < myCreaturesReleased; ++c) {
                        if (!isCreature(c))
                            break;
                        if (!carriable(*myCreatureState.at(c)))
                            continue;
                        if (pointInRect(tx + 15, ty - 37, *myCreatureX.at(c), *myCreatureY.at(c) - BoxHeight, BoxWidth,
                                        BoxHeight)) {
                            partner->offer(c);
                            setCreatureState(CreatureState_Carried, c);
                            break;
                        }
                    }
                }
            } else if (carrier && a->frame() == 6) {
                const int32_t c = carrier->take();
                if (isCreature(c)) {
                    *myCreatureX.at(c) = tx + 10;
                    *myCreatureY.at(c) = ty - 32;
                    setCreatureState(CreatureState_Walk, c);
                }
            }
            if (atLastFrame(*a)) {
                going = 0;
                a->setSequence(0, -1);
                a->setFrame(0);
                if (carrier)
                    carrier->setValue(0);
                return;
            }
            a->nextFrame();
            continue;
        }

        if (!going)
            continue;
        if (a->frame() == 4) {
            for (int32_t c = 0; c < myCreaturesReleased; ++c) {
                if (!isCreature(c))
                    break;
                // A creature that has left play is not hit again.
                if (*myCreatureState.at(c) == CreatureState_Gone)
                    continue;
                const int32_t x = *myCreatureX.at(c);
                const int32_t y = *myCreatureY.at(c);
                if (type == TrapType_Snapper && myTheme == 0) {
                    if (rectsOverlap(x, y - BoxHeight, BoxWidth, BoxHeight, tx + 4, ty, 3, 3))
                        setCreatureState(CreatureState_TrapDeath, c);
                } else if (type == TrapType_Grabber) {
                    if (pointInRect(tx + 13, ty + 61, x, y - BoxHeight, BoxWidth, 32)) {
                        setCreatureState(CreatureState_Gone, c);
                        creatureGone(c);
                        // -1 is past the end of any sequence, so the advance below starts it over.
                        if (b)
                            b->setFrame(-1);
                    }
                } else if (type == TrapType_Crusher) {
                    if (rectsOverlap(x, y - BoxHeight, BoxWidth, BoxHeight, tx - 10, ty + 80, 30, 5)) {
                        setCreatureState(CreatureState_Gone, c);
                        creatureGone(c);
                    }
                }
            }
        }
        if (atLastFrame(*a)) {
            going = 0;
            a->setFrame(0);
            return;
        }
        a->nextFrame();
        const int32_t f = a->frame();
        if (b && type == TrapType_Contact) {
            if (f >= 3 && f <= 6)
                b->nextFrame();
            else if (f > 6)
                b->setFrame(0);
        } else if (b && type == TrapType_Grabber && f >= 4 && f <= 11) {
            b->nextFrame();
        }
    }
}
