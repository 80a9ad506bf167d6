// LevelIds: the archive ids of the levels of each level set, in level order: every level's
// description record, its body (pieces and objects) and its terrain mask. The game's data tables
// hand them to the level list and the level load; the archive's catalogue and its generator
// write and check the same entries.
#pragma once

#include <cstdint>
// The tutorial: 4 levels.
inline constexpr uint32_t TutorialDescriptionIds[4] = {0x0300017E, 0x030002AE, 0x0300035A, 0x03000137};
inline constexpr uint32_t TutorialBodyIds[4] = {0x0300025C, 0x030001A8, 0x030002BF, 0x0300029B};
inline constexpr uint32_t TutorialMaskIds[4] = {0x03000314, 0x030002D1, 0x030002F6, 0x0300018D};

// Level set 0 (Meadows): 14 levels.
inline constexpr uint32_t Set0DescriptionIds[14] = {0x030001CA, 0x0300015D, 0x0300019C, 0x0300020D, 0x03000299,
                                                    0x0300026E, 0x03000364, 0x03000366, 0x0300011A, 0x03000165,
                                                    0x03000252, 0x030002AB, 0x03000339, 0x0300027F};
inline constexpr uint32_t Set0BodyIds[14] = {0x030001F9, 0x030002F1, 0x030002CA, 0x03000246, 0x0300019B,
                                             0x0300030C, 0x030001B1, 0x030002C2, 0x030001E5, 0x0300022C,
                                             0x030002B6, 0x0300018B, 0x0300012C, 0x03000297};
inline constexpr uint32_t Set0MaskIds[14] = {0x030002EE, 0x03000120, 0x030002B2, 0x03000215, 0x0300038E,
                                             0x030002E5, 0x0300015F, 0x030001B8, 0x030001A4, 0x03000323,
                                             0x0300015B, 0x030001F8, 0x0300015C, 0x03000324};

// Level set 1 (Caverns): 16 levels.
inline constexpr uint32_t Set1DescriptionIds[16] = {
    0x03000155, 0x03000333, 0x03000218, 0x030002E1, 0x0300037F, 0x03000150, 0x03000298, 0x030001CC,
    0x0300016B, 0x0300035D, 0x03000147, 0x03000269, 0x0300019A, 0x030001EA, 0x03000164, 0x0300019E};
inline constexpr uint32_t Set1BodyIds[16] = {0x030001AB, 0x03000210, 0x03000278, 0x030001CD, 0x030002BA, 0x030001AF,
                                             0x03000213, 0x0300030B, 0x03000122, 0x03000335, 0x030001FB, 0x030002E3,
                                             0x0300012D, 0x030002AA, 0x030002B3, 0x03000296};
inline constexpr uint32_t Set1MaskIds[16] = {0x0300027D, 0x03000226, 0x03000157, 0x03000225, 0x03000356, 0x03000300,
                                             0x03000282, 0x03000232, 0x03000163, 0x030002AD, 0x03000206, 0x030002B0,
                                             0x03000392, 0x03000195, 0x03000235, 0x03000346};

// Level set 2 (Glacier): 13 levels.
inline constexpr uint32_t Set2DescriptionIds[13] = {0x030002E2, 0x03000156, 0x03000179, 0x0300028B, 0x03000203,
                                                    0x030002DD, 0x030001AC, 0x03000327, 0x03000248, 0x030002A4,
                                                    0x03000162, 0x03000131, 0x03000372};
inline constexpr uint32_t Set2BodyIds[13] = {0x03000260, 0x0300036B, 0x0300024E, 0x03000211, 0x03000221,
                                             0x0300025F, 0x030001BE, 0x03000158, 0x0300033A, 0x0300013F,
                                             0x03000207, 0x030001D2, 0x03000216};
inline constexpr uint32_t Set2MaskIds[13] = {0x0300024A, 0x030002FD, 0x03000129, 0x0300033B, 0x0300032A,
                                             0x0300013A, 0x03000330, 0x0300029F, 0x03000251, 0x03000214,
                                             0x03000170, 0x03000293, 0x030001EF};

// The three id lists of one level set.
struct LevelSetIds {
    int32_t myCount;
    const uint32_t* myDescriptions;
    const uint32_t* myBodies;
    const uint32_t* myMasks;
};

// The tutorial, then level sets 0, 1 and 2.
inline constexpr LevelSetIds LevelSetIdLists[4] = {
    {4, TutorialDescriptionIds, TutorialBodyIds, TutorialMaskIds},
    {14, Set0DescriptionIds, Set0BodyIds, Set0MaskIds},
    {16, Set1DescriptionIds, Set1BodyIds, Set1MaskIds},
    {13, Set2DescriptionIds, Set2BodyIds, Set2MaskIds},
};
