// Particles and projectiles: debris bursts that fly, bounce and vanish, and thrown projectiles
// that fly in an arc and blow a crater into the terrain. Positions and speeds are 16.16; shifts
// of negative values are arithmetic, and sums wrap in 32 bits as the fixed-point types do.
#include "level/LevelWorld.h"

#include "core/math/Random.h"
#include "draw2d/Image.h"
#include "level/LevelHost.h"

namespace {

// Speeds are 16.16 pixels per update step, so 50000 is about 0.76 pixel and 700000 about 10.7. The
// two kinds of motion use opposite signs: updateParticles subtracts the vertical speed from y, so
// a positive speed rises, while updateProjectiles adds it, so -450000 starts a throw upwards.
constexpr int32_t ParticleGravity = 50000;
constexpr int32_t ParticleSlowest = 8000;
constexpr int32_t BurstSize = 10;
constexpr int32_t BurstSpeedY = 700000;
constexpr int32_t BurstSpeedX = 325000;
constexpr int32_t ProjectileStartSpeedY = -450000;
constexpr int32_t ProjectileSpeedX = 800000;
constexpr int32_t ProjectileGravity = 50000;
constexpr int32_t ExplosionVibrationMs = 200;
constexpr int32_t DirectionRight = 3;
constexpr int32_t DirtyRect_Crater = 2;

constexpr int32_t ThemeDebrisColours[3] = {0x8A471B, 0x407060, 0x746417};
constexpr int32_t CreatureDebrisColours[5] = {0x04B804, 0x0042CD, 0xFFBEAD, 0x04B804, 0xFFFFFF};

inline int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t magnitude(int32_t v) { return v < 0 ? wrapSub(0, v) : v; }

inline int32_t toFixed(int32_t pixels) { return static_cast<int32_t>(static_cast<uint32_t>(pixels) << 16); }

// The 1 x 1 rectangle at a pixel, tested as a creature's box is.
bool pixelOutOfLevel(const LevelWorld& w, int32_t x, int32_t y) { return w.creatureOutOfLevel(x, y, 1, 1); }

}  // namespace

// Gives 0 to n with both ends included, and 0 when there is no random service.
int32_t LevelWorld::randomUpTo(int32_t n)
{
    if (!myRandom || n < 0)
        return 0;
    // The shift leaves 31 bits, so the result is never negative, and the unsigned n + 1 cannot
    // overflow even for the largest n.
    const uint32_t value = myRandom->next() >> 1;
    return static_cast<int32_t>(value % (static_cast<uint32_t>(n) + 1u));
}

int32_t LevelWorld::particleColor() const { return ThemeDebrisColours[myTheme < 3 ? myTheme : 0]; }

// A slot is free when its horizontal speed is -1, and the first free one is taken. With none free
// the particle is dropped; the bursts ignore the false.
bool LevelWorld::addParticle(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t colour)
{
    const IntArray* arrays[] = {&myParticleVY, &myParticleX, &myParticleY, &myParticleColor};
    int32_t slots = myParticleVX.length();
    // The shortest of the five parallel arrays sets the count, so one index is valid in each of
    // them.
    for (const IntArray* a : arrays)
        slots = a->length() < slots ? a->length() : slots;
    for (int32_t i = 0; i < slots; ++i) {
        if (*myParticleVX.at(i) != -1)
            continue;
        *myParticleX.at(i) = toFixed(x);
        *myParticleY.at(i) = toFixed(y);
        *myParticleVX.at(i) = vx;
        *myParticleVY.at(i) = vy;
        *myParticleColor.at(i) = colour;
        return true;
    }
    return false;
}

void LevelWorld::updateParticles()
{
    const IntArray* arrays[] = {&myParticleVY, &myParticleX, &myParticleY};
    int32_t slots = myParticleVX.length();
    for (const IntArray* a : arrays)
        slots = a->length() < slots ? a->length() : slots;
    for (int32_t i = 0; i < slots; ++i) {
        int32_t& x = *myParticleX.at(i);
        int32_t& y = *myParticleY.at(i);
        int32_t& vx = *myParticleVX.at(i);
        int32_t& vy = *myParticleVY.at(i);
        const auto clear = [&]() { x = y = vx = vy = -1; };
        const int32_t px = x >> 16;
        const int32_t py = y >> 16;
        if (pixelOutOfLevel(*this, px, py)) {
            clear();
            continue;
        }
        if (vx == -1)
            continue;
        if (isSolid(px, wrapSub(y, vy) >> 16)) {
            // A particle that meets solid ground inside a block zone vanishes and ends the whole
            // pass: later slots are not moved in this step.
            if (pointInBlockZone(px, py)) {
                clear();
                return;
            }
            // The bounce halves the speed and turns it round, so a fall of -100000 becomes a rise
            // of 50000.
            vy = vy < 0 ? magnitude(vy >> 1) : -(vy >> 1);
        }
        y = wrapSub(y, vy);
        // Tested at the row just reached, so the vertical move has to come first.
        if (isSolid(wrapAdd(x, vx) >> 16, y >> 16))
            vx = vx <= 0 ? magnitude(vx >> 1) : -(vx >> 1);
        x = wrapAdd(x, vx);
        vy = wrapSub(vy, ParticleGravity);
        // A particle ends when its vertical speed comes near zero. From 105000, gravity gives
        // 55000 and then 5000, which is below 8000, so it vanishes; from 120000 it gives 70000,
        // 20000 and -30000, and the particle falls on. The 64-bit negation copes with the lowest
        // int32_t.
        if ((vy < 0 ? -static_cast<int64_t>(vy) : vy) < ParticleSlowest)
            clear();
    }
}

void LevelWorld::burstCreatureDebris(int32_t x, int32_t y)
{
    for (int32_t i = 0; i < BurstSize; ++i) {
        const int32_t c = randomUpTo(6);
        // The draw is 0 to 6: 0 to 4 pick from the table, 5 and 6 take the theme's colour.
        const int32_t colour = c < 5 ? CreatureDebrisColours[c] : particleColor();
        const int32_t vy = randomUpTo(BurstSpeedY);
        int32_t vx = randomUpTo(BurstSpeedX);
        // Odd pieces go left and even ones right, five each way.
        if (i & 1)
            vx = -vx;
        addParticle(x + 6, y - 8, vx, vy, colour);
    }
}

void LevelWorld::burstTerrainDebris(int32_t x, int32_t y, int32_t direction)
{
    for (int32_t i = 0; i < BurstSize; ++i) {
        const int32_t vy = randomUpTo(BurstSpeedY);
        int32_t vx = randomUpTo(BurstSpeedX);
        if (direction == DirectionRight)
            vx = -vx;
        addParticle(x, y, vx, vy, particleColor());
    }
}

namespace {

// The projectile arrays hold this many entries (none on a level without the throwing skill).
int32_t projectileSlots(const LevelWorld& w)
{
    const int32_t lengths[] = {w.myProjectileX.length(), w.myProjectileY.length(), w.myProjectileVY.length(),
                               w.myProjectileKind.length(), ProjectileSlots};
    int32_t n = lengths[0];
    for (int32_t l : lengths)
        n = l < n ? l : n;
    return n;
}

}  // namespace

void LevelWorld::addProjectile(int32_t x, int32_t y, int32_t kind)
{
    // Live entries fill 0 to myProjectileCount - 1 without gaps. A throw that finds no slot left
    // is dropped.
    if (myProjectileCount < 0 || myProjectileCount >= projectileSlots(*this))
        return;
    const int32_t i = myProjectileCount;
    *myProjectileX.at(i) = toFixed(x);
    *myProjectileY.at(i) = toFixed(y);
    *myProjectileKind.at(i) = kind;
    *myProjectileVY.at(i) = ProjectileStartSpeedY;
    ++myProjectileCount;
}

void LevelWorld::removeProjectile(int32_t index)
{
    const int32_t count = myProjectileCount < projectileSlots(*this) ? myProjectileCount : projectileSlots(*this);
    if (index < 0 || index >= count)
        return;
    // Later entries move down one place, which keeps the live ones in order and without gaps. A
    // reference taken into an entry before this call may then show another projectile.
    for (int32_t j = index; j + 1 < count; ++j) {
        *myProjectileX.at(j) = *myProjectileX.at(j + 1);
        *myProjectileY.at(j) = *myProjectileY.at(j + 1);
        *myProjectileKind.at(j) = *myProjectileKind.at(j + 1);
        *myProjectileVY.at(j) = *myProjectileVY.at(j + 1);
    }
    --myProjectileCount;
}

void LevelWorld::updateProjectiles()
{
    for (int32_t i = 0; i < myProjectileCount && i < projectileSlots(*this); ++i) {
        int32_t& x = *myProjectileX.at(i);
        int32_t& y = *myProjectileY.at(i);
        int32_t& vy = *myProjectileVY.at(i);
        const int32_t kind = *myProjectileKind.at(i);
        const int32_t px = x >> 16;
        const int32_t py = y >> 16;
        if (pixelOutOfLevel(*this, px, py) || kind == ProjectileKind_Exploded) {
            // The projectile that moves into entry i waits for the next step.
            removeProjectile(i);
            continue;
        }
        const int32_t d = kind == ProjectileKind_Left ? -ProjectileSpeedX : ProjectileSpeedX;
        const int32_t dx = kind == ProjectileKind_Left ? -1 : 1;
        // As many columns as the step's straight length, the fall included.
        const int32_t n = distance(px, py, wrapAdd(x, d) >> 16, wrapAdd(y, vy) >> 16);
        // Only the current row is scanned, ahead of the move. Without the scan a step of about 12
        // columns could jump over a thin wall.
        for (int32_t j = 0; j < n; ++j) {
            const int32_t column = px + dx * j;
            if (isSolid(column, py)) {
                // Moving x to the column that was hit centres the crater there. The return leaves
                // later projectiles where they are until the next step.
                x = toFixed(column);
                explodeProjectile(i);
                return;
            }
        }
        x = wrapAdd(x, d);
        y = wrapAdd(y, vy);
        vy = wrapAdd(vy, ProjectileGravity);
    }
}

// The entry is only marked as exploded, which overwrites its direction; the next updateProjectiles
// removes it.
void LevelWorld::explodeProjectile(int32_t index)
{
    if (index < 0 || index >= myProjectileCount || index >= projectileSlots(*this))
        return;
    const int32_t px = *myProjectileX.at(index) >> 16;
    const int32_t py = *myProjectileY.at(index) >> 16;
    const int32_t w = myCarveImageC ? myCarveImageC->width() : 0;
    const int32_t h = myCarveImageC ? myCarveImageC->height() : 0;
    const int32_t cx = px - (w >> 1);
    const int32_t cy = py - (h >> 1);
    burstTerrainDebris(px, py, DirectionRight);
    addDirtyRect(cx, cy, DirtyRect_Crater);
    // The mask is used with the carve image's size. stencilsCoverCarveImages has checked during
    // loading that mask C holds that many bits.
    carveStencil(myStencilMaskC, cx, cy, w, h);
    *myProjectileKind.at(index) = ProjectileKind_Exploded;
    if (myHost)
        myHost->vibrate(ExplosionVibrationMs);
}
