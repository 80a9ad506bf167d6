// Particles and projectiles: the random draws against std::mt19937, bursts, the particle and
// projectile passes with their early ends, and a projectile's crater.
#include "core/math/Random.h"
#include "tests/level/level_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

constexpr int32_t ThrowSkill = 9;  // sizes the projectile tables and makes the crater image
constexpr int32_t Theme0Debris = 0x8A471B;

LevelArt artWith(int32_t width, int32_t height)
{
    return LevelArt(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
}

class EffectTest : public LevelTest {
protected:
    // A loaded theme-0 level of the art, with the throwing skill unless told otherwise.
    void start(const LevelArt& art, bool throwing = true)
    {
        LevelBuilder b;
        b.terrain(art).entrance(0, 0);
        if (throwing)
            b.skill(ThrowSkill, 5);
        addLevel(b);
        myHost.mySounds[3] = true;
        open();
        ASSERT_EQ(LevelLoad_Done, load(0));
    }

    int32_t px(int32_t i) { return *myWorld->myParticleX.at(i); }
    int32_t py(int32_t i) { return *myWorld->myParticleY.at(i); }
    int32_t pvx(int32_t i) { return *myWorld->myParticleVX.at(i); }
    int32_t pvy(int32_t i) { return *myWorld->myParticleVY.at(i); }
    int32_t freeSlots()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < ParticleSlots; ++i)
            n += pvx(i) == -1 ? 1 : 0;
        return n;
    }
    bool isFree(int32_t i) { return px(i) == -1 && py(i) == -1 && pvx(i) == -1 && pvy(i) == -1; }

    int32_t qx(int32_t i) { return *myWorld->myProjectileX.at(i); }
    int32_t qy(int32_t i) { return *myWorld->myProjectileY.at(i); }
    int32_t qvy(int32_t i) { return *myWorld->myProjectileVY.at(i); }
    int32_t qkind(int32_t i) { return *myWorld->myProjectileKind.at(i); }
};

// A picture with the rectangle [x, x + w) x [y, y + h) solid.
LevelArt solidBlock(LevelArt art, int32_t x, int32_t y, int32_t w, int32_t h)
{
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i)
            art[static_cast<size_t>(j)][static_cast<size_t>(i)] = '#';
    return art;
}

}  // namespace

TEST(EffectRandom, RandomUpToIsTheShiftedTwisterOutputModuloNPlusOne)
{
    TestLevelHost host;
    LevelWorld world(&host);
    world.myRandom->seed(20261219u);
    std::mt19937 reference(20261219u);
    for (int32_t n : {0, 1, 6, 325000, 700000, INT32_MAX}) {
        for (int32_t k = 0; k < 50; ++k) {
            const int32_t expected = static_cast<int32_t>((reference() >> 1) % (static_cast<uint32_t>(n) + 1u));
            ASSERT_EQ(expected, world.randomUpTo(n)) << n;
        }
    }
}

TEST_F(EffectTest, CreatureDebrisMatchesTheTwisterAndRepeatsForTheSameSeed)
{
    start(artWith(200, 100));
    const int32_t table[5] = {0x04B804, 0x0042CD, 0xFFBEAD, 0x04B804, 0xFFFFFF};
    std::set<uint32_t> colourDraws;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        myWorld->preparePlay();  // every slot free again
        myWorld->myRandom->seed(seed);
        myWorld->burstCreatureDebris(40, 60);
        std::mt19937 r(seed);
        const auto upTo = [&r](uint32_t n) { return static_cast<int32_t>((r() >> 1) % (n + 1)); };
        for (int32_t i = 0; i < 10; ++i) {
            const int32_t c = upTo(6);
            colourDraws.insert(static_cast<uint32_t>(c));
            const int32_t vy = upTo(700000);
            const int32_t vx = upTo(325000);
            EXPECT_EQ(c < 5 ? table[c] : Theme0Debris, *myWorld->myParticleColor.at(i)) << i;
            EXPECT_EQ(vy, pvy(i));
            EXPECT_EQ(i % 2 ? -vx : vx, pvx(i));
            EXPECT_EQ(46 << 16, px(i));  // the creature's centre, 6 right and 8 up
            EXPECT_EQ(52 << 16, py(i));
        }
        EXPECT_EQ(ParticleSlots - 10, freeSlots());
    }
    // The draws of 5 and 6, past the creature table, came up and gave the theme's colour.
    EXPECT_EQ(1u, colourDraws.count(5));
    EXPECT_EQ(1u, colourDraws.count(6));
}

TEST_F(EffectTest, AddingTakesTheFirstFreeSlotAndABurstAddsWhatFits)
{
    start(artWith(200, 100));
    LevelWorld& w = *myWorld;
    EXPECT_EQ(ParticleSlots, freeSlots());
    ASSERT_TRUE(w.addParticle(10, 20, 5, 6, 0x123456));
    ASSERT_TRUE(w.addParticle(11, 21, -1, 7, 0x123456));  // a speed of -1 reads as free
    EXPECT_EQ(10 << 16, px(0));
    EXPECT_EQ(20 << 16, py(0));
    EXPECT_EQ(0x123456, *w.myParticleColor.at(0));
    ASSERT_TRUE(w.addParticle(12, 22, 8, 9, 0x654321));
    EXPECT_EQ(12 << 16, px(1));  // overwrote the particle of speed -1
    for (int32_t i = 2; i < ParticleSlots - 3; ++i)
        ASSERT_TRUE(w.addParticle(1, 1, 1, 1, 0));
    w.myRandom->seed(5);
    w.burstTerrainDebris(30, 30, 2);
    EXPECT_EQ(0, freeSlots());
    for (int32_t i = ParticleSlots - 3; i < ParticleSlots; ++i) {
        EXPECT_EQ(30 << 16, px(i));
        EXPECT_GE(pvx(i), 0);  // direction 2: to the right
        EXPECT_EQ(Theme0Debris, *w.myParticleColor.at(i));
    }
    EXPECT_FALSE(w.addParticle(50, 50, 1, 1, 0));
    EXPECT_EQ(12 << 16, px(1));
}

TEST_F(EffectTest, ParticlesFlyFallAndLeaveWhenSlow)
{
    start(artWith(200, 100));
    LevelWorld& w = *myWorld;
    struct Case {
        int32_t vy;
        bool kept;
    } cases[] = {
        {58000, true},                   // 8000 after gravity
        {57999, false}, {42000, true},   // -8000
        {42001, false}, {50000, false},  // 0: the top of its flight
        {300000, true},
    };
    for (const Case& c : cases) {
        w.preparePlay();
        ASSERT_TRUE(w.addParticle(50, 50, 100000, c.vy, 0));
        w.updateParticles();
        if (!c.kept) {
            EXPECT_TRUE(isFree(0)) << c.vy;
            continue;
        }
        EXPECT_EQ((50 << 16) + 100000, px(0)) << c.vy;
        EXPECT_EQ((50 << 16) - c.vy, py(0)) << c.vy;  // a positive speed moves up
        EXPECT_EQ(100000, pvx(0));
        EXPECT_EQ(c.vy - 50000, pvy(0));
    }
    // Out of the level: past the right edge, or on row 0 and above.
    w.preparePlay();
    ASSERT_TRUE(w.addParticle(201, 50, 0, 300000, 0));
    ASSERT_TRUE(w.addParticle(200, 50, 0, 300000, 0));
    ASSERT_TRUE(w.addParticle(50, 0, 0, 300000, 0));
    ASSERT_TRUE(w.addParticle(50, 1, 0, -300000, 0));
    w.updateParticles();
    EXPECT_TRUE(isFree(0));
    EXPECT_FALSE(isFree(1));
    EXPECT_TRUE(isFree(2));
    EXPECT_FALSE(isFree(3));
}

TEST_F(EffectTest, ParticlesBounceOffTerrainWithHalfTheirSpeed)
{
    // Floor from row 60, a ceiling over rows 20 to 24, a wall at column 55 from row 30.
    LevelArt art = solidBlock(artWith(200, 100), 0, 60, 200, 40);
    art = solidBlock(art, 100, 20, 20, 5);
    art = solidBlock(art, 55, 30, 5, 30);
    start(art);
    LevelWorld& w = *myWorld;
    // Falling onto the floor (odd speeds show the arithmetic shift).
    ASSERT_TRUE(w.addParticle(20, 58, 0, -200001, 0));
    // Rising into the ceiling.
    ASSERT_TRUE(w.addParticle(110, 26, 0, 200001, 0));
    // Into the wall from the left and from the right.
    ASSERT_TRUE(w.addParticle(53, 40, 150001, 300000, 0));
    ASSERT_TRUE(w.addParticle(61, 40, -150001, 300000, 0));
    w.updateParticles();
    EXPECT_EQ(100001 - 50000, pvy(0));
    EXPECT_EQ((58 << 16) - 100001, py(0));
    EXPECT_EQ(-100000 - 50000, pvy(1));
    EXPECT_EQ((26 << 16) + 100000, py(1));
    EXPECT_EQ(-75000, pvx(2));
    EXPECT_EQ((53 << 16) - 75000, px(2));
    EXPECT_EQ(75001, pvx(3));
    EXPECT_EQ((61 << 16) + 75001, px(3));
}

TEST_F(EffectTest, AParticleHittingTerrainInABlockZoneEndsThePass)
{
    start(solidBlock(artWith(200, 100), 0, 60, 200, 40));
    LevelWorld& w = *myWorld;
    w.addBlockZone(10, 50, 20, 20);
    ASSERT_TRUE(w.addParticle(50, 58, 0, -200000, 0));  // bounces outside the zone
    ASSERT_TRUE(w.addParticle(20, 58, 0, -200000, 0));  // dies inside it
    ASSERT_TRUE(w.addParticle(100, 40, 7, 300000, 0));
    w.updateParticles();
    EXPECT_EQ(100000 - 50000, pvy(0));
    EXPECT_TRUE(isFree(1));
    // The particle after it did not move in that step.
    EXPECT_EQ(100 << 16, px(2));
    EXPECT_EQ(300000, pvy(2));
    w.updateParticles();
    EXPECT_EQ((100 << 16) + 7, px(2));
}

TEST_F(EffectTest, ProjectilesAreAddedUpToTheirSlots)
{
    start(artWith(200, 100));
    LevelWorld& w = *myWorld;
    for (int32_t k = 0; k < ProjectileSlots; ++k)
        w.addProjectile(10 + k, 40, ProjectileKind_Right);
    EXPECT_EQ(ProjectileSlots, w.myProjectileCount);
    EXPECT_EQ(19 << 16, qx(9));
    EXPECT_EQ(40 << 16, qy(9));
    EXPECT_EQ(-450000, qvy(9));
    EXPECT_EQ(ProjectileKind_Right, qkind(9));
    w.addProjectile(99, 40, ProjectileKind_Left);
    EXPECT_EQ(ProjectileSlots, w.myProjectileCount);
    EXPECT_EQ(19 << 16, qx(9));
}

TEST_F(EffectTest, AThrowOnALevelWithoutTheThrowingSkillIsDropped)
{
    start(artWith(200, 100), false);
    EXPECT_EQ(0, myWorld->myProjectileX.length());
    myWorld->addProjectile(10, 40, ProjectileKind_Right);
    EXPECT_EQ(0, myWorld->myProjectileCount);
    myWorld->updateProjectiles();
}

TEST_F(EffectTest, ProjectilesFlyInAnArcAndLeaveTheLevel)
{
    start(artWith(200, 100));
    LevelWorld& w = *myWorld;
    w.addProjectile(100, 50, ProjectileKind_Left);
    w.addProjectile(10, 0, ProjectileKind_Right);  // row 0: out at once
    w.addProjectile(20, 50, ProjectileKind_Right);
    w.addProjectile(30, 50, ProjectileKind_Right);
    w.updateProjectiles();
    ASSERT_EQ(3, w.myProjectileCount);
    EXPECT_EQ((100 << 16) - 800000, qx(0));
    EXPECT_EQ((50 << 16) - 450000, qy(0));
    EXPECT_EQ(-400000, qvy(0));
    // The one behind the removed projectile moved into its entry and stood still this step.
    EXPECT_EQ(20 << 16, qx(1));
    EXPECT_EQ(50 << 16, qy(1));
    // The others moved as usual.
    EXPECT_EQ((30 << 16) + 800000, qx(2));
    w.updateProjectiles();
    EXPECT_EQ((20 << 16) + 800000, qx(1));
    EXPECT_EQ(-400000, qvy(1));
}

TEST_F(EffectTest, AProjectileBlowsACraterIntoTheWallItHits)
{
    // A wall from column 80; the crater image is 7 x 7 and the crater stencil all set.
    start(solidBlock(artWith(200, 100), 80, 0, 120, 100));
    LevelWorld& w = *myWorld;
    w.myRandom->seed(77);
    w.addProjectile(70, 50, ProjectileKind_Right);
    w.addProjectile(20, 50, ProjectileKind_Right);
    w.updateProjectiles();
    // From (70, 50) the step's 12 columns reach the wall at 80.
    EXPECT_EQ(80 << 16, qx(0));
    EXPECT_EQ(ProjectileKind_Exploded, qkind(0));
    // The explosion ended the pass: the second projectile did not move.
    EXPECT_EQ(20 << 16, qx(1));
    // The crater: 7 x 7 centred on (80, 50), only the wall's part of it was solid.
    for (int32_t y = 45; y <= 55; ++y)
        for (int32_t x = 76; x <= 88; ++x)
            EXPECT_EQ(!(x >= 77 && x <= 83 && y >= 47 && y <= 53) && x >= 80, w.isSolid(x, y)) << x << ", " << y;
    // The dirty rectangle grows by stencil image 2 (12 x 12) from the crater's corner.
    EXPECT_EQ(77, w.myDirtyRect[0]);
    EXPECT_EQ(47, w.myDirtyRect[1]);
    EXPECT_EQ(89, w.myDirtyRect[2]);
    EXPECT_EQ(59, w.myDirtyRect[3]);
    // Ten debris particles at the hit, all flying left, in the theme's colour; one vibration.
    EXPECT_EQ(ParticleSlots - 10, freeSlots());
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(80 << 16, px(i));
        EXPECT_EQ(50 << 16, py(i));
        EXPECT_LE(pvx(i), 0);
        EXPECT_EQ(Theme0Debris, *w.myParticleColor.at(i));
    }
    EXPECT_EQ(std::vector<int32_t>({200}), myHost.myVibrations);
    // The next step removes the exploded projectile; the other one, moved into entry 0, waits.
    w.updateProjectiles();
    ASSERT_EQ(1, w.myProjectileCount);
    EXPECT_EQ(20 << 16, qx(0));
}

TEST_F(EffectTest, TheProjectilePathLooksAsFarAheadAsTheStepIsLong)
{
    // A wall at column 65: beyond this step's 12 columns sideways, but within the 23 columns of
    // its straight length while it falls 20 rows.
    start(solidBlock(artWith(200, 100), 65, 0, 10, 100));
    LevelWorld& w = *myWorld;
    w.addProjectile(50, 40, ProjectileKind_Right);
    *w.myProjectileVY.at(0) = 20 << 16;
    w.updateProjectiles();
    EXPECT_EQ(ProjectileKind_Exploded, qkind(0));
    EXPECT_EQ(65 << 16, qx(0));
    // Flying level, the same wall is out of reach for a step.
    w.updateProjectiles();
    w.addProjectile(50, 40, ProjectileKind_Right);
    *w.myProjectileVY.at(0) = 0;
    w.updateProjectiles();
    EXPECT_EQ(ProjectileKind_Right, qkind(0));
    EXPECT_EQ((50 << 16) + 800000, qx(0));
}
