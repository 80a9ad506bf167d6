// The interpreter against Unicorn's ARM926: random instruction sequences of the forms where
// the interpreter follows the architecture, and every committed routine on random spans.
// C and V are compared only when no deviating flag update can have reached the end.
#include "renderer/SpanInterpreter.h"
#include "renderer/SpanRoutine.h"
#include "tests/renderer/interp_encoder.h"
#include "tests/renderer/span_fixture.h"

#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstring>
#include <random>
#include <vector>

using namespace armenc;

namespace {

constexpr uint32_t kCodeGuest = 0x00100000u;
constexpr uint32_t kDataGuest = 0x00200000u;
constexpr uint32_t kDataSize = 0x4000u;
constexpr uint32_t kBase = 12;   // data base register: only transfers move it, by multiples of 4
constexpr uint32_t kIndex = 11;  // index register: a multiple of 4 below 64, never written
constexpr uint32_t kReturn = 0x40000000u;

const int kRegisterIds[15] = {
    UC_ARM_REG_R0,  UC_ARM_REG_R1,  UC_ARM_REG_R2,  UC_ARM_REG_R3, UC_ARM_REG_R4,
    UC_ARM_REG_R5,  UC_ARM_REG_R6,  UC_ARM_REG_R7,  UC_ARM_REG_R8, UC_ARM_REG_R9,
    UC_ARM_REG_R10, UC_ARM_REG_R11, UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,
};

class Emulator {
public:
    Emulator()
    {
        EXPECT_EQ(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &myUc), UC_ERR_OK);
        uc_ctl_set_cpu_model(myUc, UC_CPU_ARM_926);
    }
    ~Emulator() { uc_close(myUc); }

    void map(uint32_t guest, uint32_t size)
    {
        ASSERT_EQ(uc_mem_map(myUc, guest, (size + 0xFFF) & ~0xFFFu, UC_PROT_ALL), UC_ERR_OK);
    }
    void write(uint32_t guest, const void* bytes, size_t n) { uc_mem_write(myUc, guest, bytes, n); }
    // Code rewritten in place must not run from translations of the previous code.
    void writeCode(uint32_t guest, const void* bytes, size_t n)
    {
        uc_mem_write(myUc, guest, bytes, n);
        uc_ctl_remove_cache(myUc, guest, guest + n);
    }
    void read(uint32_t guest, void* bytes, size_t n) { uc_mem_read(myUc, guest, bytes, n); }

    void setMachine(const SpanMachine& m)
    {
        for (int i = 0; i < 15; ++i) {
            uint32_t v = m.r[i];
            uc_reg_write(myUc, kRegisterIds[i], &v);
        }
        uint32_t cpsr;
        uc_reg_read(myUc, UC_ARM_REG_CPSR, &cpsr);
        cpsr = (cpsr & 0x0FFFFFFFu) | (m.flags << 28);
        uc_reg_write(myUc, UC_ARM_REG_CPSR, &cpsr);
    }
    void getMachine(SpanMachine& m)
    {
        for (int i = 0; i < 15; ++i) {
            uc_reg_read(myUc, kRegisterIds[i], &m.r[i]);
        }
        uint32_t cpsr;
        uc_reg_read(myUc, UC_ARM_REG_CPSR, &cpsr);
        m.flags = cpsr >> 28;
    }
    // count: the most instructions to execute.
    uc_err run(uint32_t start, uint32_t until, size_t count = 100000)
    {
        return uc_emu_start(myUc, start, until, 0, count);
    }
    uint32_t pc()
    {
        uint32_t v = 0;
        uc_reg_read(myUc, UC_ARM_REG_PC, &v);
        return v;
    }

private:
    uc_engine* myUc = nullptr;
};

// Builds random sequences, tracking whether C and V may differ between the two.
class Generator {
public:
    explicit Generator(uint32_t seed) : myRandom(seed) {}

    std::vector<uint32_t> sequence(uint32_t length, bool& carryComparable)
    {
        std::vector<uint32_t> code;
        std::vector<bool> landing(length + 1, false);
        bool tainted = false;
        for (uint32_t i = 0; i < length; ++i) {
            tainted = tainted || landing[i];
            code.push_back(instruction(i, length, tainted, landing));
        }
        carryComparable = !(tainted || landing[length]);
        code.push_back(bx(14));
        return code;
    }

private:
    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(myRandom() % n); }
    uint32_t dest() { return pick(11); }    // r0-r10
    uint32_t source() { return pick(13); }  // r0-r12

    Cond condition(bool tainted)
    {
        static const Cond safe[] = {EQ, NE, MI, PL, AL, AL, AL};
        if (tainted) {
            return safe[pick(7)];
        }
        return pick(3) == 0 ? static_cast<Cond>(pick(15)) : AL;
    }

    Operand operand2(bool tainted, bool& rrxUsed)
    {
        rrxUsed = false;
        switch (pick(4)) {
        case 0: return Operand{(1u << 25) | (pick(16) << 8) | pick(256)};
        case 1: {
            Operand o = reg(source(), static_cast<Shift>(pick(4)), pick(32));
            if (((o.bits >> 5) & 3) == 3 && ((o.bits >> 7) & 31) == 0) {
                if (tainted) {
                    o.bits |= 1u << 7;  // ROR #1 in place of RRX
                } else {
                    rrxUsed = true;
                }
            }
            return o;
        }
        case 2: return regShift(source(), static_cast<Shift>(pick(4)), source());
        default: return reg(source());
        }
    }

    uint32_t instruction(uint32_t at, uint32_t length, bool& tainted, std::vector<bool>& landing)
    {
        Cond c = condition(tainted);
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            Opcode op = static_cast<Opcode>(pick(16));
            bool withCarry = op == ADC || op == SBC || op == RSC;
            if (tainted && withCarry) {
                op = static_cast<Opcode>(op - 3);  // ADD, SUB, RSB
                withCarry = false;
            }
            bool compare = op >= TST && op <= CMN;
            bool s = compare || pick(2);
            bool rrxUsed;
            Operand o = operand2(tainted, rrxUsed);
            if (rrxUsed && withCarry) {
                // The interpreter's carry-in is the C that RRX has just set.
                o.bits |= 1u << 7;
                rrxUsed = false;
            }
            bool logical = op <= EOR || op == TST || op == TEQ || op >= ORR;
            if ((s && (logical || withCarry)) || (rrxUsed && !s)) {
                tainted = true;
            } else if (s && c == AL) {
                tainted = false;
            }
            // Rd of a compare and Rn of a move are should-be-zero fields.
            return dp(op, s, compare ? 0 : dest(), (op == MOV || op == MVN) ? 0 : source(), o, c);
        }
        case 4: {
            bool s = pick(2);
            tainted = tainted || s;
            uint32_t kind = pick(5);
            uint32_t rm = source();
            if (kind == 4) {
                uint32_t rd;
                do {
                    rd = dest();
                } while (rd == rm);
                return pick(2) ? mul(rd, rm, source(), s, c) : mla(rd, rm, source(), source(), s, c);
            }
            uint32_t lo, hi;
            do {
                lo = dest();
                hi = dest();
            } while (lo == hi || lo == rm || hi == rm);
            return mulLong(kind, lo, hi, rm, source(), s, c);
        }
        case 5:
        case 6: {
            bool load = pick(2);
            bool byte = pick(3) == 0;
            bool pre = pick(2);
            bool writeBack = pre ? pick(3) == 0 : false;
            uint32_t rd = load ? dest() : source();
            if (pick(3) == 0) {
                return singleReg(load, byte, rd, kBase, reg(kIndex, LSL, pick(3)), pick(2), pre, writeBack, c);
            }
            int32_t offset = static_cast<int32_t>(pick(257)) - 128;
            if (!byte || pre == false || writeBack) {
                offset *= 4;
            }
            if (!byte) {
                offset &= ~3;
            }
            return single(load, byte, rd, kBase, offset, pre, writeBack, c);
        }
        case 7: {
            bool load = pick(2);
            bool pre = pick(2);
            bool writeBack = pre ? pick(3) == 0 : false;
            uint32_t rd = load ? dest() : source();
            if (pick(3) == 0) {
                return half(load, rd, kBase, pick(2) ? 1 : -1, pre, writeBack, static_cast<int>(kIndex), c);
            }
            int32_t offset = (static_cast<int32_t>(pick(64)) - 32) * 4;
            if (!writeBack && pre) {
                offset = (static_cast<int32_t>(pick(256)) - 128) & ~1;
            }
            return half(load, rd, kBase, offset, pre, writeBack, -1, c);
        }
        case 8: {
            uint32_t list = 0;
            while (list == 0) {
                list = static_cast<uint32_t>(myRandom()) & 0x07FF;
            }
            return block(pick(2), static_cast<BlockMode>(pick(4)), kBase, list, pick(2), c);
        }
        default: {
            uint32_t target = at + 1 + pick(4);
            if (target > length) {
                target = length;
            }
            landing[target] = landing[target] || tainted;
            return b(static_cast<int32_t>(target) - static_cast<int32_t>(at) - 2, c);
        }
        }
    }

    std::mt19937 myRandom;
};

}  // namespace

TEST(InterpUnicorn, RandomSequencesAgreeWithTheProcessor)
{
    constexpr int kCases = 3000;
    Generator generator(20261219);
    std::mt19937 random(7);
    Emulator emulator;
    emulator.map(kCodeGuest, 0x1000);
    emulator.map(kDataGuest, kDataSize);
    std::vector<uint8_t> data(kDataSize), ours(kDataSize), theirs(kDataSize);
    int carryCompared = 0;
    for (int n = 0; n < kCases; ++n) {
        bool carryComparable = false;
        std::vector<uint32_t> code = generator.sequence(1 + static_cast<uint32_t>(random() % 24), carryComparable);
        SpanMachine start;
        for (uint32_t i = 0; i < 16; ++i) {
            uint32_t v = static_cast<uint32_t>(random());
            start.r[i] = (random() % 4 == 0) ? (v & 0xFF) : v;  // small values hit the edges
        }
        start.r[kBase] = kDataGuest + kDataSize / 2;
        start.r[kIndex] = static_cast<uint32_t>(random() % 16) * 4;
        start.r[13] = 0;
        start.r[14] = kReturn;
        start.r[15] = 0;
        start.flags = static_cast<uint32_t>(random() % 16);
        for (auto& byte : data) {
            byte = static_cast<uint8_t>(random());
        }

        SpanMemory memory;
        ours = data;
        memory.add(ours.data(), kDataGuest, kDataSize, true);
        SpanMachine mine = start;
        SpanResult result = runSpanCode(code.data(), static_cast<uint32_t>(code.size()), mine, memory);

        emulator.writeCode(kCodeGuest, code.data(), code.size() * 4);
        emulator.write(kDataGuest, data.data(), kDataSize);
        emulator.setMachine(start);
        uc_err err = emulator.run(kCodeGuest, kCodeGuest + 4 * static_cast<uint32_t>(code.size() - 1));
        SpanMachine reference;
        emulator.getMachine(reference);
        emulator.read(kDataGuest, theirs.data(), kDataSize);

        SCOPED_TRACE(testing::Message() << "case " << n);
        bool same = err == UC_ERR_OK && result.status == SpanStatus_Done;
        for (int i = 0; i < 15; ++i) {
            same = same && mine.r[i] == reference.r[i];
        }
        uint32_t flagMask = carryComparable ? 0xF : (ArmFlag_N | ArmFlag_Z);
        same = same && (mine.flags & flagMask) == (reference.flags & flagMask) && ours == theirs;
        if (!same) {
            std::string listing;
            char line[64];
            for (uint32_t w : code) {
                std::snprintf(line, sizeof(line), "%08x\n", w);
                listing += line;
            }
            for (int i = 0; i < 15; ++i) {
                std::snprintf(line, sizeof(line), "r%d start %08x ours %08x unicorn %08x\n", i, start.r[i], mine.r[i],
                              reference.r[i]);
                listing += line;
            }
            FAIL() << listing << "unicorn " << err << " ours " << result.status << " flags start " << start.flags
                   << " ours " << mine.flags << " unicorn " << reference.flags << " mask " << flagMask
                   << " memory same " << (ours == theirs);
        }
        carryCompared += carryComparable ? 1 : 0;
    }
    // The taint rule must leave enough cases whose C and V are compared.
    EXPECT_GT(carryCompared, kCases / 4);
}

TEST(InterpUnicorn, CommittedRoutinesAgreeOnRandomSpans)
{
    using namespace spanfix;
    std::mt19937 random(99);
    for (const std::string& name : committedRecords()) {
        SCOPED_TRACE(name);
        SpanRoutine record;
        ASSERT_TRUE(readRecord(spanDir() + "/" + name + ".span", record));
        Emulator emulator;
        constexpr uint32_t kWidth = 320;
        emulator.map(kContextGuest, kContextSize);
        emulator.map(kPlaneGuest, kWidth * 2);
        emulator.map(kRecordGuest, SpanRoutine::ByteSize);
        emulator.write(kRecordGuest, record.myWords, SpanRoutine::ByteSize);
        for (int n = 0; n < 300; ++n) {
            Scene scene(kWidth);
            scene.setColor(random() & 0xFF, random() & 0xFF, random() & 0xFF);
            scene.setWord(kClipX0, random() % 32);
            scene.setWord(kClipX1, kWidth - random() % 32);
            for (uint32_t x = 0; x < kWidth; ++x) {
                scene.plane()[x] = static_cast<uint16_t>(random());
            }
            SpanMemory memory;
            scene.permit(memory, record);
            int32_t a = static_cast<int32_t>(random() % ((kWidth + 40) << 16)) - (20 << 16);
            int32_t b = static_cast<int32_t>(random() % ((kWidth + 40) << 16)) - (20 << 16);
            SpanMachine start{};
            start.r[0] = kContextGuest;
            start.r[1] = static_cast<uint32_t>(a < b ? a : b);
            start.r[2] = static_cast<uint32_t>(a < b ? b : a);
            start.r[13] = kContextGuest + kStack + kStackSize;
            start.r[14] = kReturn;
            emulator.write(kContextGuest, scene.context.data(), kContextSize);
            emulator.write(kPlaneGuest, scene.plane(), kWidth * 2);
            emulator.setMachine(start);
            ASSERT_EQ(emulator.run(kRecordGuest + 4, kReturn), UC_ERR_OK);
            std::vector<uint8_t> context(kContextSize);
            std::vector<uint16_t> plane(kWidth);
            emulator.read(kContextGuest, context.data(), kContextSize);
            emulator.read(kPlaneGuest, plane.data(), kWidth * 2);

            SpanMachine mine = start;
            SpanResult result = runSpanCode(record.code(), SpanRoutine::CodeWords, mine, memory);
            ASSERT_EQ(result.status, SpanStatus_Done);
            EXPECT_EQ(scene.context, context) << "span " << n;
            EXPECT_TRUE(std::equal(plane.begin(), plane.end(), scene.plane())) << "span " << n;
            SpanMachine reference;
            emulator.getMachine(reference);
            for (int i = 4; i <= 13; ++i) {
                EXPECT_EQ(mine.r[i], reference.r[i]) << "r" << i;
            }
        }
    }
}

namespace {

// The registers of a texel-copy loop: a frame holding width - 1 and height - 1, s and t in 16.16
// with their steps, the level's base and width, the destination, the count, and the registers
// the loop reuses for its bounds and for the texel's index, address and value.
struct LoopRegisters {
    uint32_t frame, destination, s, t, ds, dt, level, width, count, bound, column, texel;
};

// The loop at word 0, its BX after it.
std::vector<uint32_t> texelLoop(const LoopRegisters& g)
{
    const uint32_t x = g.column, y = g.texel;
    return {ldr(g.bound, g.frame, 0),
            mov(x, reg(g.s, ASR, 16)),
            cmp(x, imm(0)),
            mov(x, imm(0), false, LT),
            cmp(x, reg(g.bound)),
            mov(x, reg(g.bound), false, GT),
            ldr(g.bound, g.frame, 4),
            mov(y, reg(g.t, ASR, 16)),
            cmp(y, imm(0)),
            mov(y, imm(0), false, LT),
            cmp(y, reg(g.bound)),
            mov(y, reg(g.bound), false, GT),
            mla(y, g.width, y, x),
            dp(ADD, false, y, g.level, reg(y, LSL, 1)),
            half(true, y, y, 0),
            half(false, y, g.destination, 0),
            dp(ADD, false, g.destination, g.destination, imm(2)),
            dp(ADD, false, g.s, g.s, reg(g.ds)),
            dp(ADD, false, g.t, g.t, reg(g.dt)),
            dp(SUB, true, g.count, g.count, imm(1)),
            b(-22, GT),
            bx(14)};
}

}  // namespace

namespace {

// Runs a loop's code (its BX last) from start through the interpreter, with the budget, over
// memory (whose host bytes are ours, a copy of data), and through the processor over data, and
// compares them: a finished call took `whole` steps, a call stopped by the budget or by a refused
// access stopped where the processor is after as many instructions (the refused word fetched, not
// run); then the registers, the flags of a finished call and the memory agree. stops counts the
// calls that finished, ran out of budget and were refused.
void runLoopBothWays(Emulator& emulator, const std::vector<uint32_t>& code, const SpanMachine& start,
                     const SpanMemory& memory, uint32_t budget, uint32_t whole, const std::vector<uint8_t>& data,
                     const std::vector<uint8_t>& ours, int stops[3], SpanResult& result)
{
    SpanMachine mine = start;
    result = runSpanCode(code.data(), static_cast<uint32_t>(code.size()), mine, memory, budget);
    ASSERT_TRUE(result.status == SpanStatus_Done || result.status == SpanStatus_Budget ||
                result.status == SpanStatus_BadAccess)
        << result.status;
    // The budget is never overrun, whichever way the call ends.
    EXPECT_LE(result.steps, budget);

    emulator.write(kDataGuest, data.data(), kDataSize);
    emulator.setMachine(start);
    const uint32_t bxAddress = kCodeGuest + 4 * static_cast<uint32_t>(code.size() - 1);
    if (result.status == SpanStatus_Done) {
        ++stops[0];
        EXPECT_EQ(result.steps, whole);
        ASSERT_EQ(emulator.run(kCodeGuest, bxAddress), UC_ERR_OK);
    } else if (result.status == SpanStatus_Budget) {
        ++stops[1];
        EXPECT_EQ(result.steps, budget);
        ASSERT_EQ(emulator.run(kCodeGuest, bxAddress, result.steps), UC_ERR_OK);
        EXPECT_EQ(emulator.pc(), kCodeGuest + 4 * result.faultIndex);
    } else {
        ++stops[2];
        ASSERT_GE(result.steps, 1u);
        // The processor runs the words before the refused one (none when it was the first: a
        // count of 0 would run without a limit).
        if (result.steps > 1) {
            ASSERT_EQ(emulator.run(kCodeGuest, bxAddress, result.steps - 1), UC_ERR_OK);
            EXPECT_EQ(emulator.pc(), kCodeGuest + 4 * result.faultIndex);
        }
    }
    SpanMachine reference;
    emulator.getMachine(reference);
    std::vector<uint8_t> theirs(kDataSize);
    emulator.read(kDataGuest, theirs.data(), kDataSize);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(mine.r[i], reference.r[i]) << "r" << i << " status " << result.status;
    }
    if (result.status == SpanStatus_Done) {
        EXPECT_EQ(mine.flags, reference.flags);
    }
    // A refused access leaves the memory as the accesses before it wrote it.
    EXPECT_TRUE(ours == theirs) << "status " << result.status;
}

}  // namespace

// The texel-copy loop on random coordinates, steps and counts, against the processor: run to its
// end (registers, all four flags of the loop's last SUBS, the stores), stopped by the budget at
// any word (registers and stores after as many instructions), and stopped by a refused texel or
// store (registers after the instructions before it, and the word it stops at). The permitted
// memory is cut into pieces, so accesses also change regions inside the loop.
TEST(InterpUnicorn, TexelCopyLoopAgreesWithTheProcessor)
{
    constexpr uint32_t kFrame = 0x0, kTexture = 0x100, kDestination = 0x1000;
    constexpr uint32_t kTexW = 16, kTexH = 12, kMaxCount = 48;
    const LoopRegisters assignments[] = {
        {13, 2, 3, 4, 5, 6, 7, 8, 14, 9, 11, 12},  // as the stored image routines use them
        {10, 0, 1, 3, 4, 5, 6, 9, 2, 7, 12, 8},
    };
    // How the memory is permitted: whole, with the texture and destination each split in two,
    // with the texture's last rows left out, with the destination shortened.
    enum Cut { Cut_Whole, Cut_Split, Cut_TextureRows, Cut_Destination };
    std::mt19937 random(424242);
    Emulator emulator;
    emulator.map(kCodeGuest, 0x1000);
    emulator.map(kDataGuest, kDataSize);
    std::vector<uint8_t> data(kDataSize), ours(kDataSize);
    int stops[3] = {0, 0, 0};  // done, budget, refused
    for (const LoopRegisters& g : assignments) {
        const std::vector<uint32_t> code = texelLoop(g);
        emulator.writeCode(kCodeGuest, code.data(), code.size() * 4);
        for (int n = 0; n < 400; ++n) {
            SCOPED_TRACE(testing::Message() << "frame r" << g.frame << " case " << n);
            for (auto& byte : data) {
                byte = static_cast<uint8_t>(random());
            }
            const uint32_t widthLast = kTexW - 1, heightLast = kTexH - 1;
            std::memcpy(&data[kFrame], &widthLast, 4);
            std::memcpy(&data[kFrame + 4], &heightLast, 4);
            SpanMachine start{};
            for (uint32_t i = 0; i < 15; ++i) {
                start.r[i] = static_cast<uint32_t>(random());
            }
            auto coordinate = [&] {
                return static_cast<uint32_t>(static_cast<int32_t>(random() % (40 << 16)) - (12 << 16));
            };
            auto step = [&] { return static_cast<uint32_t>(static_cast<int32_t>(random() % (3 << 16)) - (3 << 15)); };
            start.r[g.frame] = kDataGuest + kFrame;
            start.r[g.destination] = kDataGuest + kDestination;
            start.r[g.s] = coordinate();
            start.r[g.t] = coordinate();
            start.r[g.ds] = step();
            start.r[g.dt] = step();
            start.r[g.level] = kDataGuest + kTexture;
            start.r[g.width] = kTexW;
            start.r[g.count] = 1 + static_cast<uint32_t>(random() % kMaxCount);
            start.flags = static_cast<uint32_t>(random() % 16);

            const Cut cut = static_cast<Cut>(random() % 4);
            const uint32_t textureBytes = kTexW * kTexH * 2;
            const uint32_t textureSplit = 2 * (1 + static_cast<uint32_t>(random() % (kTexW * kTexH - 1)));
            const uint32_t destinationSplit = 2 * (1 + static_cast<uint32_t>(random() % (kMaxCount - 1)));
            ours = data;
            SpanMemory memory;
            memory.add(&ours[kFrame], kDataGuest + kFrame, 8, false);
            if (cut == Cut_Split) {
                memory.add(&ours[kTexture], kDataGuest + kTexture, textureSplit, false);
                memory.add(&ours[kTexture + textureSplit], kDataGuest + kTexture + textureSplit,
                           textureBytes - textureSplit, false);
                memory.add(&ours[kDestination], kDataGuest + kDestination, destinationSplit, true);
                memory.add(&ours[kDestination + destinationSplit], kDataGuest + kDestination + destinationSplit,
                           kMaxCount * 2 - destinationSplit, true);
            } else {
                memory.add(&ours[kTexture], kDataGuest + kTexture,
                           cut == Cut_TextureRows ? kTexW * 2 * (kTexH / 2) : textureBytes, false);
                memory.add(&ours[kDestination], kDataGuest + kDestination,
                           cut == Cut_Destination ? destinationSplit : kMaxCount * 2, true);
            }
            const uint32_t whole = 21 * start.r[g.count] + 1;
            const uint32_t budget =
                random() % 3 == 0 ? 1 + static_cast<uint32_t>(random() % whole) : kSpanInstructionBudget;
            SpanResult result;
            runLoopBothWays(emulator, code, start, memory, budget, whole, data, ours, stops, result);
            if (result.status == SpanStatus_BadAccess) {
                EXPECT_TRUE(result.faultIndex == 14 || result.faultIndex == 15) << result.faultIndex;
            }
        }
    }
    // Every kind of stop is reached.
    EXPECT_GT(stops[0], 100);
    EXPECT_GT(stops[1], 50);
    EXPECT_GT(stops[2], 50);
}

// A loop of one block store and its count (stmia b!, {list}; subs c, c, #k; bge back), as the
// flat fill's inner loop, on random lists, steps and counts, against the processor: run to its
// end (registers, the flags of the last SUBS, the stores), stopped by the budget at any word, and
// stopped by a store outside the permitted memory. The destination is sometimes split in two
// regions, so the stores also change regions inside the loop.
TEST(InterpUnicorn, StoreBlockLoopAgreesWithTheProcessor)
{
    constexpr uint32_t kDestination = 0x100, kMaxBytes = 0x2000;
    constexpr uint32_t kBaseRegister = 4, kCountRegister = 2;
    std::mt19937 random(5150);
    Emulator emulator;
    emulator.map(kCodeGuest, 0x1000);
    emulator.map(kDataGuest, kDataSize);
    std::vector<uint8_t> data(kDataSize), ours(kDataSize);
    int stops[3] = {0, 0, 0};  // done, budget, refused
    for (int n = 0; n < 600; ++n) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        // Registers 0 to 12 but the base and the count, at least one.
        uint32_t list = 0;
        while (list == 0)
            list = static_cast<uint32_t>(random()) & 0x1FFF & ~((1u << kBaseRegister) | (1u << kCountRegister));
        const uint32_t step = 1 + static_cast<uint32_t>(random() % 20);
        const std::vector<uint32_t> code = {block(false, IA, kBaseRegister, list, true),
                                            dp(SUB, true, kCountRegister, kCountRegister, imm(step)), b(-4, GE),
                                            bx(14)};
        emulator.writeCode(kCodeGuest, code.data(), code.size() * 4);
        for (auto& byte : data)
            byte = static_cast<uint8_t>(random());
        SpanMachine start{};
        for (uint32_t i = 0; i < 15; ++i)
            start.r[i] = static_cast<uint32_t>(random());
        start.r[kBaseRegister] = kDataGuest + kDestination;
        start.r[kCountRegister] = static_cast<uint32_t>(static_cast<int32_t>(random() % 200) - 8);
        start.flags = static_cast<uint32_t>(random() % 16);
        const uint32_t words = static_cast<uint32_t>(__builtin_popcount(list));
        const int32_t count = static_cast<int32_t>(start.r[kCountRegister]);
        const uint32_t passes = count >= static_cast<int32_t>(step) ? (count - step) / step + 2 : 1;
        const uint32_t bytes = passes * words * 4;
        ASSERT_LE(bytes, kMaxBytes);

        ours = data;
        SpanMemory memory;
        const int cut = static_cast<int>(random() % 3);  // whole, split, too short
        if (cut == 1) {
            const uint32_t split = 4 * (1 + static_cast<uint32_t>(random() % (kMaxBytes / 4 - 1)));
            memory.add(&ours[kDestination], kDataGuest + kDestination, split, true);
            memory.add(&ours[kDestination + split], kDataGuest + kDestination + split, kMaxBytes - split, true);
        } else {
            const uint32_t size = cut == 2 ? 4 * static_cast<uint32_t>(random() % (bytes / 4 + 1)) : kMaxBytes;
            memory.add(&ours[kDestination], kDataGuest + kDestination, size, true);
        }
        const uint32_t whole = 3 * passes + 1;
        const uint32_t budget =
            random() % 3 == 0 ? 1 + static_cast<uint32_t>(random() % whole) : kSpanInstructionBudget;
        SpanResult result;
        runLoopBothWays(emulator, code, start, memory, budget, whole, data, ours, stops, result);
        if (result.status == SpanStatus_BadAccess) {
            EXPECT_EQ(result.faultIndex, 0u);
        }
    }
    EXPECT_GT(stops[0], 150);
    EXPECT_GT(stops[1], 80);
    EXPECT_GT(stops[2], 50);
}
