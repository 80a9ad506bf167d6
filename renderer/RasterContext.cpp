/*
 * Owns the state of the software rasteriser and turns settings into the numbers the drawing stages
 * read. init builds the lookup tables, the texture store and the vertex buffer; later calls record
 * a viewport and a projection, which updateProjection folds into mapping factors and clip limits.
 * Blocks shared with the routines are held as 32-bit addresses, so they are taken from memory
 * below 4 GB. Arithmetic is mostly 16.16 fixed point, with division done by multiplying with a
 * table reciprocal. The clears take size and format from the target slots but write to the planes
 * that bindTargetBuffers recorded, so both must describe the same target.
 */
#include "renderer/RasterContext.h"

#include "renderer/DisplayTarget.h"
#include "renderer/SpanRoutine.h"

#include "core/math/Fixed.h"
#include "core/base/Memory.h"
#include "surface/PixelFormat.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int32_t One = 0x10000;
// reciprocal scales each divisor down to at most TableSize - 1 before it indexes the table, so
// this size sets the precision of the divisions: about 12 significant bits of the divisor.
constexpr int32_t TableSize = 4096;
// 256 steps cover a quarter turn and the extra entry holds its end at 90 degrees, which sinCos
// reads as table[256 - i] when i is 0.
constexpr int32_t CosEntries = 257;
constexpr uint32_t CosStepRadiansBits = 0x3C8EFA33;  // pi / 180 in single precision

// The texture store's release hook (RasterContext::init installs it).
void forgetSlot(void* context, int32_t slot) { static_cast<RasterContext*>(context)->forgetTextureSlot(slot); }

// These helpers go through unsigned arithmetic so that an overflow wraps modulo 2^32; the same
// operation on signed values would be undefined behaviour.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t shl(int32_t a, int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }
// q(x, r, s): x divided through a table reciprocal.
int32_t q(int32_t x, int32_t r, int32_t s) { return fixedMulShift(x, r, s); }

// A block of the low arena with its 32-bit address; null (and nothing kept) when the allocation
// fails or does not lie below 4 GB.
void* lowBlock(size_t bytes, Addr32& address)
{
    void* block = memAllocBytes(bytes);
    if (block == nullptr) {
        address = Addr32::null();
        return nullptr;
    }
    if (!Addr32::tryFromPointer(block, address)) {
        memFreeBlock(block);
        address = Addr32::null();
        return nullptr;
    }
    return block;
}

// Nulling the address after the free makes a second call harmless, which lets init and the
// destructor both run freeOwned.
void freeLow(Addr32& address)
{
    if (!address.isNull()) {
        memFreeBlock(address.pointer());
        address = Addr32::null();
    }
}

// Row by row from base, pitch bytes apart (negative pitches run upwards).
void fillRows(Addr32 base, int32_t pitch, int32_t width, int32_t height, const uint8_t* pixel, int32_t bytes)
{
    if (base.isNull() || width <= 0 || height <= 0) {
        return;
    }
    uint8_t* start = base.as<uint8_t>();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = start + static_cast<int64_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            std::memcpy(row + static_cast<int64_t>(x) * bytes, pixel, static_cast<size_t>(bytes));
        }
    }
}

// Writes the low byte first whatever the byte order of the host; put32 builds on the same order.
void put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

}  // namespace

// The registries are function-local statics, created on first use and shared by all contexts. A
// context stores the handle that add returns instead of a native function pointer, which may not
// fit in 32 bits.
NativeRoutineTable<NativeSpanFn>& nativeSpanRoutines()
{
    static NativeRoutineTable<NativeSpanFn> table;
    return table;
}

NativeRoutineTable<PolygonStageFn>& polygonStageRoutines()
{
    static NativeRoutineTable<PolygonStageFn> table;
    return table;
}

NativeRoutineTable<RasterStageFn>& rasterStageRoutines()
{
    static NativeRoutineTable<RasterStageFn> table;
    return table;
}

NativeRoutineTable<VertexMapStageFn>& vertexMapStageRoutines()
{
    static NativeRoutineTable<VertexMapStageFn> table;
    return table;
}

NativeRoutineTable<VertexStageFn>& vertexStageRoutines()
{
    static NativeRoutineTable<VertexStageFn> table;
    return table;
}

int32_t log2PowerOfTwo(int32_t n) { return log2Exact(n); }

// ---- texture units

TextureUnit::TextureUnit()
    : slot(), log2Width(0), log2Height(0), bytesPerTexel(0), channelCode(0), filterMode(TextureFilter_BilinearMip),
      wrapMode(TextureWrap_Repeat), boundSlot(-1)
{}

// Takes a snapshot of the slot: later changes in the store are not seen until the next bind, and
// forgetTextureSlot has to clear the copied addresses when a slot is released.
void TextureUnit::bind(const TextureStore& store, int32_t n)
{
    const TextureSlot& from = store.slot(n);
    slot.myFormat = from.myFormat;
    slot.myTag = from.myTag;
    slot.myWidth = from.myWidth;
    slot.myHeight = from.myHeight;
    slot.myLayout = from.myLayout;
    slot.myLevelCount = from.myLevelCount;
    if (from.myLayout == TextureLayout_MipChain) {
        for (int32_t i = 0; i < TextureSlot_LevelCapacity; ++i) {
            slot.myLevels[i] = from.myLevels[i];
        }
    } else {
        // Only level 0 is copied here. The other entries keep what an earlier binding left in
        // them, so readers must go by myLayout before using a higher level.
        slot.myLevels[0] = from.myLevels[0];
    }
    log2Width = log2PowerOfTwo(from.myWidth);
    log2Height = log2PowerOfTwo(from.myHeight);
    bytesPerTexel = static_cast<int32_t>(from.myFormat & 0x1F);
    channelCode = static_cast<int32_t>((from.myFormat >> 8) & 7);
    // Each bind puts filter and wrap back to these defaults, so settings for a texture have to be
    // made after it is bound.
    filterMode = TextureFilter_BilinearMip;
    wrapMode = TextureWrap_Repeat;
    boundSlot = n;
}

// ---- lifetime

RasterContext::~RasterContext()
{
    // The display holds a pointer to this context from init on, so it is told to drop it before
    // the owned blocks go.
    if (DisplayTarget* display = findDisplayTarget()) {
        display->forgetRasterContext(this);
    }
    freeOwned();
}

RasterContext* RasterContext::create()
{
    Addr32 address;
    void* memory = lowBlock(sizeof(RasterContext), address);
    if (memory == nullptr) {
        return nullptr;
    }
    // Value-initialised: every field starts zero rather than as whatever the block held, so the
    // owned addresses are null until init makes them.
    return new (memory) RasterContext();
}

// Counterpart of create: the object was placed in a raw block, so the destructor is run by hand
// and the block freed afterwards. A plain delete would not match that allocation.
void RasterContext::destroy(RasterContext* context)
{
    if (context != nullptr) {
        context->~RasterContext();
        memFreeBlock(context);
    }
}

void RasterContext::freeOwned()
{
    freeLow(myRecipMantissa);
    freeLow(myRecip);
    freeLow(myRecipShift);
    freeLow(myCosTable);
    freeLow(myRootTable);
    freeLow(myVertexBuffer);
    if (!myTextures.isNull()) {
        TextureStore::destroy(myTextures.as<TextureStore>());
        myTextures = Addr32::null();
    }
}

// Returns false as soon as a block cannot be had. Blocks already made stay recorded in their
// fields, so freeOwned releases them later.
bool RasterContext::buildTables()
{
    myRecipLimit = TableSize - 1;
    auto* mantissa = static_cast<uint16_t*>(lowBlock(TableSize * sizeof(uint16_t), myRecipMantissa));
    auto* recip = static_cast<int32_t*>(lowBlock(TableSize * sizeof(int32_t), myRecip));
    auto* shift = static_cast<int8_t*>(lowBlock(TableSize * sizeof(int8_t), myRecipShift));
    if (mantissa == nullptr || recip == nullptr || shift == nullptr) {
        return false;
    }
    // Entry 0 is zero, so dividing by zero through the table yields 0 instead of trapping.
    mantissa[0] = 0;
    recip[0] = 0;
    shift[0] = 0;
    for (int32_t i = 1; i < TableSize; ++i) {
        // 2^30 / i rounded to single precision, then truncated.
        const float quotient = 1073741824.0f / static_cast<float>(i);
        const int32_t r = static_cast<int32_t>(quotient);
        int32_t j = 0;
        // Counts the halvings that bring r down to 15 bits. For i = 3, r is 357913952 and j
        // becomes 14; the rounded mantissa is 21845 and the shift 16, and 21845 / 65536 is about
        // 1/3.
        for (int64_t c = 0x7FFF; c < r; c *= 2) {
            ++j;
        }
        recip[i] = r;
        // Shifting by j - 1, adding one and halving rounds to nearest. Since r is at most 0x7FFF *
        // 2^j, the result never exceeds 0x7FFF and so also fits a signed 16-bit multiply.
        mantissa[i] = static_cast<uint16_t>(j == 0 ? r : ((r >> (j - 1)) + 1) >> 1);
        shift[i] = static_cast<int8_t>(30 - j);
    }

    auto* cosine = static_cast<uint16_t*>(lowBlock(CosEntries * sizeof(uint16_t), myCosTable));
    if (cosine == nullptr) {
        return false;
    }
    float radiansPerDegree;
    std::memcpy(&radiansPerDegree, &CosStepRadiansBits, sizeof radiansPerDegree);
    const float step = 0.3515625f * radiansPerDegree;
    float angle = 0.0f;
    for (int32_t i = 0; i < CosEntries; ++i) {
        // 65536 itself (entry 0) is kept as 0; sinCos reads entry 0 as 1.0.
        const int32_t value = static_cast<int32_t>(std::cos(static_cast<double>(angle)) * 65536.0);
        cosine[i] = static_cast<uint16_t>(value);
        // The angle is accumulated in single precision, so each entry carries the rounding of the
        // steps before it. Computing i * step instead could change low bits of the table.
        angle = angle + step;
    }

    myRootLimit = TableSize - 1;
    auto* root = static_cast<int32_t*>(lowBlock(TableSize * sizeof(int32_t), myRootTable));
    if (root == nullptr) {
        return false;
    }
    // Square roots of the integers 0 to 4095 in 16.16; root[4], for instance, is 0x20000.
    for (int32_t i = 0; i < TableSize; ++i) {
        const float value = static_cast<float>(std::sqrt(static_cast<double>(i)));
        root[i] = static_cast<int32_t>(value * 65536.0f);
    }
    return true;
}

// A failed allocation does not end the set-up: the remaining fields still get their values and the
// result is false. The context can then be destroyed as usual.
bool RasterContext::init(int32_t vertexCapacity)
{
    myReservedAfterClip[0] = 0;
    myReservedAfterClip[1] = 0;
    myReservedAfterClip[2] = -1;
    myWholePolygons = 0;
    myMode2D = 0;
    myPolygonStage = NativeHandle_None;
    myRasterStage = NativeHandle_None;
    myVertexMapStage = NativeHandle_None;
    myVertexStage = NativeHandle_None;
    myReservedAfterRasterStage = 0;
    myReservedAfterVertexMapStage = 0;

    // Releases what an earlier init left, so init may be called again on the same context. On a
    // fresh one the addresses are null and nothing happens.
    freeOwned();
    bool ok = buildTables();

    if (DisplayTarget* display = findDisplayTarget()) {
        display->setRasterContext(this);
    }

    myReservedAfterClipVolume[0] = 0;
    myReservedAfterClipVolume[1] = 0;
    if (TextureStore* store = createTextureStore()) {
        myTextures = Addr32::fromPointer(store);
        // The store calls back into this context when it releases a slot, so that texture units do
        // not keep addresses of freed levels.
        store->setReleaseHook(forgetSlot, this);
    } else {
        ok = false;
    }
    myReservedAfterVertexStage = 0;
    myWireframe = 0;
    myReservedAfterWireframe = 0;
    myReservedLast[0] = 0;
    myReservedLast[1] = 0x400000;

    // Nothing creates the target slots until createTargetSlots; the clears skip them till then.
    myColorSlot = -1;
    myDepthSlot = -1;
    myStencilSlot = -1;

    myTextureUnits[0].filterMode = TextureFilter_Nearest;
    myTextureUnits[0].wrapMode = 0;
    myPerspective = 0;
    myClearA = myClearR = myClearG = myClearB = 0;
    myClearStencil = 0;
    myClearDepth = 0;

    myVertexCount = 0;
    myVertexBufferWords = 0;
    // A record is budgeted at 20 words, or 80 bytes, so the limit keeps the byte size within 31
    // bits. A capacity of 1000 gives 20000 words. A capacity outside the range leaves no vertex
    // buffer but does not make init fail.
    if (vertexCapacity > 0 && vertexCapacity <= (INT32_MAX / 80)) {
        myVertexBufferWords = 20 * vertexCapacity;
        if (lowBlock(static_cast<size_t>(myVertexBufferWords) * 4, myVertexBuffer) == nullptr) {
            myVertexBufferWords = 0;
            ok = false;
        }
    }

    myDepthWrite = 1;
    myDepthTest = 1;
    return ok;
}

// Prepares for drawing without touching the tables, textures or span routine. If the display has
// no usable target, the plane addresses from the previous binding stay in force.
void RasterContext::reset()
{
    bindTargetBuffers();
    resetMatrices();
    std::memset(myScratch, 0, sizeof myScratch);
    std::memset(myParams, 0, sizeof myParams);
    myVertexCount = 0;
    std::memset(myReservedAfterVertices, 0, sizeof myReservedAfterVertices);
}

// ---- span parameters

void RasterContext::setParam(uint32_t i, int32_t v)
{
    // The index is unsigned, so a negative value passed in becomes huge and is dropped by the same
    // test.
    if (i < 128) {
        myParams[i] = v;
    }
}

void RasterContext::setParams3(uint32_t i, int32_t a, int32_t b, int32_t c)
{
    // The write is all or nothing: when the start index is refused, none of the three words
    // changes. Testing i before adding to it also means i + 1 and i + 2 cannot wrap.
    if (i < 125) {
        myParams[i] = a;
        myParams[i + 1] = b;
        myParams[i + 2] = c;
    }
}

void RasterContext::setParams4(uint32_t i, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (i < 124) {
        myParams[i] = a;
        myParams[i + 1] = b;
        myParams[i + 2] = c;
        myParams[i + 3] = d;
    }
}

int32_t RasterContext::param(uint32_t i) const { return i < 128 ? myParams[i] : 0; }

// ---- viewport and projection

void RasterContext::setViewport(int32_t x, int32_t y, int32_t width, int32_t height, int32_t depthNear,
                                int32_t depthFar)
{
    myViewportX = x;
    myViewportY = y;
    myViewportWidth = width;
    myViewportHeight = height;
    // Depths are kept 11 bits above 16.16, so 0x10000 becomes 0x08000000. A far value that comes
    // out negative after the shift, such as 0x100000, is replaced by 0x07FFFFFF.
    myDepthNear = shl(depthNear, 11);
    myDepthFar = shl(depthFar, 11);
    if (myDepthFar < 0) {
        myDepthFar = 0x07FFFFFF;
    }
    // The 2D clip rectangle is reset to the whole viewport in whole pixels, so a narrower one must
    // be set after this call. The mapping factors are not recomputed here; updateProjection does
    // that.
    myClipX0 = x;
    myClipY0 = y;
    myClipX1 = add(x, width);
    myClipY1 = add(y, height);
}

// Only records the volume; updateProjection must run before mapping factors and clip limits
// follow. The unitW mark goes on the current top of the model-view stack, so the matrix to be used
// should already be on top.
void RasterContext::setOrthographic(int32_t left, int32_t right, int32_t bottom, int32_t top, int32_t nearZ,
                                    int32_t farZ)
{
    myFrustumLeft = left;
    myFrustumRight = right;
    myFrustumBottom = bottom;
    myFrustumTop = top;
    myFrustumNear = nearZ;
    myFrustumFar = farZ;
    myProjectionOrtho = 1;
    myModelView.top().unitW = 1;
}

void RasterContext::setFrustum(int32_t left, int32_t right, int32_t bottom, int32_t top, int32_t nearZ, int32_t farZ)
{
    setOrthographic(left, right, bottom, top, nearZ, farZ);
    // setOrthographic has just marked the projection as orthographic, so both marks are undone
    // after the call, not before it.
    myProjectionOrtho = 0;
    myModelView.top().unitW = 0;
}

// Needs the viewport, the volume and the reciprocal table to be in place. A volume with no extent
// along an axis gives a zero reciprocal, so the quotients on that axis come out as 0.
void RasterContext::updateProjection(uint8_t updateClipVolume)
{
    const int32_t L = myFrustumLeft, R = myFrustumRight, B = myFrustumBottom, T = myFrustumTop;
    const int32_t N = myFrustumNear, F = myFrustumFar;
    int32_t rX, sX, rY, sY, rZ, sZ, rN, sN;
    reciprocal(sub(R, L), rX, sX);
    reciprocal(sub(T, B), rY, sY);
    reciprocal(sub(F, N), rZ, sZ);
    reciprocal(N, rN, sN);

    // wx is the off-centre part, (R + L) / (R - L). For L = -1.0, R = 1.0 and a viewport 640 wide
    // at x 0 it is 0, and the offset becomes 320.0, the middle of the viewport.
    const int32_t wx = q(add(R, L), rX, sX);
    myMapXOffset = add(shl(myViewportX, 16), mul32(myViewportWidth >> 1, sub(One, wx)));
    const int32_t wy = q(add(T, B), rY, sY);
    myMapYOffset = add(shl(myViewportY, 16), mul32(myViewportHeight >> 1, sub(One, wy)));

    const bool ortho = myProjectionOrtho == 1;
    if (ortho) {
        myMapXScale = q(shl(myViewportWidth, 16), rX, sX);
        myMapYScale = q(shl(myViewportHeight, 16), rY, sY);
        myMapZOffset = sub(fixedMul16(q(F, rZ, sZ), myDepthFar), q(fixedMul16(N, myDepthNear), rZ, sZ));
        myMapZScale = sub(0, q(sub(myDepthFar, myDepthNear), rZ, sZ));
        if (updateClipVolume != 0) {
            myClipLeft = L;
            myClipRight = R;
            myClipBottom = B;
            myClipTop = T;
            // View space looks down negative z, so the limits are negated and change places:
            // myClipNear holds the lower bound -F and myClipFar the upper bound -N, as outcodes3D
            // compares them.
            myClipNear = sub(0, F);
            myClipFar = sub(0, N);
        }
    } else {
        // N loses 8 bits before the 32-bit product with the width, and the shift is 8 smaller to
        // make up for it. With N = 1.0, width 640 and R - L = 2.0 this gives 256 * 640 * 524288 >>
        // 12, which is 320.0.
        myMapXScale = q(mul32(N >> 8, myViewportWidth), rX, sX - 8);
        myMapYScale = q(mul32(N >> 8, myViewportHeight), rY, sY - 8);
        const int32_t fz = q(F, rZ, sZ);
        myMapZOffset = sub(fixedMul16(fz, myDepthNear), fixedMul16(N, q(myDepthFar, rZ, sZ)));
        const int64_t range = static_cast<int64_t>(N) * sub(myDepthFar, myDepthNear);
        myMapZScale = q(fz, static_cast<int32_t>(range >> 32), 16);
        if (updateClipVolume != 0) {
            // The side limits are stored as slopes, L / N and so on; the outcode tests multiply
            // them by the vertex's w to get the limit at its depth.
            myClipLeft = q(L, rN, sN);
            myClipRight = q(R, rN, sN);
            myClipBottom = q(B, rN, sN);
            myClipTop = q(T, rN, sN);
            myClipNear = sub(0, F);
            myClipFar = sub(0, N);
        }
    }

    // The outcode tests need bottom <= top, so a volume given upside down has its limits
    // exchanged. Whether that happened also decides the vertical offset below.
    const bool swapped = myClipTop < myClipBottom;
    if (swapped) {
        const int32_t t = myClipTop;
        myClipTop = myClipBottom;
        myClipBottom = t;
    }
    myMapYScale = sub(0, myMapYScale);
    // The scale has just been negated, so the offset moves by one viewport height to keep the
    // image inside. With height 480, bottom 0 and top 480, y = 0 lands near row 480 and y = 480
    // near row 0; with bottom 480 and top 0, y = 0 lands near row 0.
    if (ortho) {
        const int32_t h = shl(myViewportHeight, 16);
        myMapYOffset = swapped ? sub(myMapYOffset, h) : add(myMapYOffset, h);
    }
}

// ---- matrix stacks

void RasterContext::resetMatrices()
{
    myModelView.reset();
    myTextureMatrices.reset();
    myMatrices3DB.reset();
}

// Either argument may be null, but the push happens regardless, so one pop undoes each call. The
// translation has to be applied before the matrix, since the two products do not commute.
void RasterContext::pushTransform(const Matrix3x3* matrix, const Vector3* translation)
{
    myModelView.push();
    if (translation != nullptr) {
        myModelView.translate(*translation);
    }
    if (matrix != nullptr) {
        myModelView.multiply(*matrix);
    }
}

// The transpose equals the inverse only for a pure rotation, so m must carry no scale or shear.
void RasterContext::pushInverseRigid(const Matrix3D& m)
{
    Matrix3D inverse = m;
    Vector3 origin{0, 0, 0};
    Vector3 moved;
    // The origin is taken back through m while the copy still holds its own rotation and
    // translation. Replacing t or transposing first would give a wrong translation.
    inverse.inverseTransformPoint(origin, moved);
    inverse.t = moved;
    inverse.transpose3x3();
    myModelView.push();
    myModelView.translate(inverse.t);
    myModelView.multiply(inverse.linear);
}

// ---- target planes and clears

void RasterContext::bindTargetBuffers()
{
    DisplayTarget* display = findDisplayTarget();
    RasterTarget* target = display != nullptr ? display->rasterTarget() : nullptr;
    if (target == nullptr) {
        return;
    }
    const uint32_t flags = target->surfaceFlags();
    if ((flags & RasterTargetFlag_Addressable) == 0) {
        return;
    }
    TargetPlane planes[3];
    bool present[3] = {false, false, false};
    const uint32_t wanted[3] = {RasterTargetFlag_HasColor, RasterTargetFlag_HasDepth, RasterTargetFlag_HasStencil};
    for (int32_t i = 0; i < 3; ++i) {
        if ((flags & wanted[i]) != 0) {
            present[i] = target->plane(i, planes[i]);
        }
    }
    if (present[TargetPlane_Stencil] && planes[TargetPlane_Stencil].format != TeskFormat_S8) {
        return;
    }
    Addr32 bases[3];
    int32_t pitches[3];
    for (int32_t i = 0; i < 3; ++i) {
        bases[i] = Addr32::null();
        pitches[i] = 0;
        if (present[i]) {
            // A plane outside the low arena cannot be handed to the routines: bind nothing.
            if (!Addr32::tryFromPointer(planes[i].data, bases[i])) {
                return;
            }
            // The pitch is narrowed to signed 16 bits, so it must lie between -32768 and 32767;
            // negative pitches keep their sign.
            pitches[i] = static_cast<int16_t>(planes[i].pitch);
        }
    }
    myColorBase = bases[TargetPlane_Color];
    myColorPitch = pitches[TargetPlane_Color];
    myDepthBase = bases[TargetPlane_Depth];
    myDepthPitch = pitches[TargetPlane_Depth];
    myStencilBase = bases[TargetPlane_Stencil];
    myStencilPitch = pitches[TargetPlane_Stencil];
}

void RasterContext::createTargetSlots(int32_t width, int32_t height, uint32_t colorFormat)
{
    TextureStore* store = textures();
    if (store == nullptr) {
        return;
    }
    myColorSlot = store->add(width, height, colorFormat, 0);
    myDepthSlot = store->add(width, height, TeskFormat_Z32, 0);
    myStencilSlot = store->add(width, height, TeskFormat_L8, 0);
}

// Returns the slot's format, or 0 when there is no store or colour slot. A format the switch does
// not know is returned too, with nothing written.
uint32_t RasterContext::clearColorPlane(int32_t width, int32_t height)
{
    TextureStore* store = textures();
    if (store == nullptr || myColorSlot < 0) {
        return 0;
    }
    const uint32_t format = store->slotFormat(myColorSlot);
    // Components are expected in 0 to 255, because some cases shift them without a mask and a
    // larger value would spill into the next channel.
    const uint32_t a = static_cast<uint32_t>(myClearA);
    const uint32_t r = static_cast<uint32_t>(myClearR);
    const uint32_t g = static_cast<uint32_t>(myClearG);
    const uint32_t b = static_cast<uint32_t>(myClearB);
    uint8_t pixel[16];
    int32_t bytes = 0;
    switch (format) {
    case TeskFormat_R4G4B4:
        put16(pixel, (r & 0xF0) << 4 | (g & 0xF0) | b >> 4);
        bytes = 2;
        break;
    case TeskFormat_R5G6B5:
        // Red 255, green 128 and blue 0 give 0xF800 | 0x0400, or 0xFC00, stored as the bytes 00
        // FC.
        put16(pixel, (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
        bytes = 2;
        break;
    case TeskFormat_A1R5G5B5:
        put16(pixel, (a & 0x80) << 8 | (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3);
        bytes = 2;
        break;
    case TeskFormat_A4R4G4B4:
        put16(pixel, (a & 0xF0) << 8 | (r & 0xF0) << 4 | (g & 0xF0) | b >> 4);
        bytes = 2;
        break;
    case TeskFormat_X14R6G6B6:
        put32(pixel, (r >> 2) << 12 | (g >> 2) << 6 | b >> 2);
        bytes = 4;
        break;
    case TeskFormat_R8G8B8:
        pixel[0] = static_cast<uint8_t>(r);
        pixel[1] = static_cast<uint8_t>(g);
        pixel[2] = static_cast<uint8_t>(b);
        bytes = 3;
        break;
    case TeskFormat_A8R8G8B8:
        put32(pixel, a << 24 | r << 16 | g << 8 | b);
        bytes = 4;
        break;
    case TeskFormat_ARGB_fixed:
        put32(pixel, a << 8);
        put32(pixel + 4, r << 8);
        put32(pixel + 8, g << 8);
        put32(pixel + 12, b << 8);
        bytes = 16;
        break;
    case TeskFormat_L8:
        pixel[0] = static_cast<uint8_t>(r);
        bytes = 1;
        break;
    case TeskFormat_A8L8:
        put16(pixel, a << 8 | r);
        bytes = 2;
        break;
    case TeskFormat_Z32:
        put32(pixel, r << 8);
        bytes = 4;
        break;
    default: return format;
    }
    fillRows(myColorBase, myColorPitch, width, height, pixel, bytes);
    return format;
}

void RasterContext::clearDepthPlane(int32_t width, int32_t height)
{
    uint8_t pixel[4];
    put32(pixel, static_cast<uint32_t>(myClearDepth));
    fillRows(myDepthBase, myDepthPitch, width, height, pixel, 4);
}

void RasterContext::clearStencilPlane(int32_t width, int32_t height)
{
    const uint8_t pixel = static_cast<uint8_t>(myClearStencil);
    fillRows(myStencilBase, myStencilPitch, width, height, &pixel, 1);
}

// Clears colour and depth at the size of the colour slot. The stencil plane is left alone and has
// its own call.
void RasterContext::clearTargetSlots()
{
    TextureStore* store = textures();
    if (store == nullptr || myColorSlot < 0) {
        return;
    }
    const int32_t width = store->slotWidth(myColorSlot);
    const int32_t height = store->slotHeight(myColorSlot);
    clearColorPlane(width, height);
    clearDepthPlane(width, height);
}

// ---- texture units

void RasterContext::bindTexture(int32_t unit, int32_t slot)
{
    TextureStore* store = textures();
    if (slot < 0 || slot >= TextureStore_SlotCapacity || unit < 0 || unit >= RasterContext_TextureUnits ||
        store == nullptr) {
        return;
    }
    myTextureUnits[unit].bind(*store, slot);
}

// Returns the lowest matching unit even if several hold the slot. Unbound units carry -1, so
// searching for -1 finds the first free unit.
int32_t RasterContext::findTextureUnit(int32_t slot) const
{
    for (int32_t u = 0; u < RasterContext_TextureUnits; ++u) {
        if (myTextureUnits[u].boundSlot == slot) {
            return u;
        }
    }
    return -1;
}

void RasterContext::unbindTexture(int32_t unit)
{
    if (unit < 0 || unit >= RasterContext_TextureUnits) {
        return;
    }
    myTextureUnits[unit].boundSlot = -1;
    myTextureUnits[unit].filterMode = TextureFilter_BilinearMip;
    myTextureUnits[unit].wrapMode = TextureWrap_Repeat;
    // Unbinding any unit also drops the current span routine, so one has to be set again before
    // drawing with spans.
    setSpanRoutine(nullptr);
}

void RasterContext::forgetTextureSlot(int32_t slot)
{
    // Visits all the units, since one slot may be bound to several, and nulls the copied level
    // addresses because the memory behind them is going away.
    for (TextureUnit& unit : myTextureUnits) {
        if (unit.boundSlot == slot) {
            unit.boundSlot = -1;
            for (Addr32& level : unit.slot.myLevels) {
                level = Addr32::null();
            }
        }
    }
}

// ---- span routines

void RasterContext::setSpanRoutine(const SpanRoutine* routine)
{
    // Without a routine the attribute counts drop to zero and the perspective attribute to -1,
    // meaning none. mySpanAttrCount also sets the length of a vertex record, so the routine must
    // not change while records fetched under the old count are in use.
    if (routine == nullptr) {
        mySpanCode = 0;
        mySpanNative = 0;
        mySpanAttrCount = 0;
        mySpanExtraCount = 0;
        mySpanParam29 = 0;
        mySpanParam28 = 0;
        mySpanPerspAttr = -1;
        myRasterKind = 1;
        return;
    }
    // Records live in the low arena, so the code's address fits the 32-bit field.
    mySpanCode = Addr32::fromPointer(routine->code()).value();
    mySpanNative = 0;
    mySpanAttrCount = routine->attributeCount();
    mySpanExtraCount = routine->extraCount();
    mySpanParam29 = routine->param(SpanRoutine::Param_29);
    mySpanParam28 = routine->param(SpanRoutine::Param_28);
    mySpanPerspAttr = routine->perspectiveAttribute();
    myRasterKind = routine->rasterKind();
}

void RasterContext::setNativeSpan(NativeSpanFn span)
{
    // mySpanCode now holds a registry handle instead of a code address, and mySpanNative tells
    // readers which. The attribute counts and raster kind stay as the last setSpanRoutine left
    // them.
    mySpanCode = nativeSpanRoutines().add(span);
    mySpanNative = 1;
}

// ---- geometry

void RasterContext::sinCos(int32_t angle, int32_t& cosine, int32_t& sine) const
{
    const uint16_t* table = myCosTable.as<uint16_t>();
    const int32_t i = angle & 0xFF;
    const int32_t quadrant = (angle >> 8) & 3;
    const int32_t c0 = i == 0 ? One : table[i];
    // i is at most 255, so this index runs from 1 to 256 and never meets entry 0, whose stored 0
    // stands for 1.0.
    const int32_t s0 = table[256 - i];
    switch (quadrant) {
    case 0:
        cosine = c0;
        sine = s0;
        break;
    case 1:
        cosine = -s0;
        sine = c0;
        break;
    case 2:
        cosine = -c0;
        sine = -s0;
        break;
    default:
        cosine = s0;
        sine = -c0;
        break;
    }
}

// Gives r and s such that x * r >> s is x divided by the 16.16 value d. For d = 2.0, k is 6 and
// the index 2048, so r is 524288 and s is 20, which is one half. Zero gives r = 0.
void RasterContext::reciprocal(int32_t d, int32_t& r, int32_t& s) const
{
    // Normalised in 64 bits, so every input ends, the most negative one included.
    const bool negative = d < 0;
    int64_t magnitude = negative ? -static_cast<int64_t>(d) : static_cast<int64_t>(d);
    int32_t k = 0;
    for (int64_t c = myRecipLimit; c < magnitude; c *= 2) {
        ++k;
    }
    // Rounds to nearest. The loop ended with magnitude <= myRecipLimit * 2^k, so the rounded value
    // cannot pass the last table entry.
    if (k > 0) {
        magnitude = ((magnitude >> (k - 1)) + 1) >> 1;
    }
    int32_t rr = myRecip.as<const int32_t>()[magnitude];
    int32_t ss = k + 14;
    // The shift is capped at 30 and the excess taken from the reciprocal itself, so very large
    // divisors lose precision.
    if (ss > 30) {
        rr >>= ss - 30;
        ss = 30;
    }
    r = negative ? -rr : rr;
    s = ss;
}

// Sets one bit for each limit the vertex lies beyond and stores the code in word 8 as well as
// returning it. The comparisons are strict, so a vertex exactly on a limit counts as inside. Sides
// scale with the transformed w in word 7, depth with the fetched w in word 3.
int32_t RasterContext::outcodes3D(int32_t* vertex) const
{
    const int32_t x = vertex[4], y = vertex[5], z = vertex[6], w = vertex[7], w0 = vertex[3];
    int32_t code = 0;
    if (x > fixedMul16(w, myClipRight))
        code |= 1;
    if (x < fixedMul16(w, myClipLeft))
        code |= 2;
    if (y > fixedMul16(w, myClipTop))
        code |= 4;
    if (y < fixedMul16(w, myClipBottom))
        code |= 8;
    if (z > fixedMul16(w0, myClipFar))
        code |= 16;
    if (z < fixedMul16(w0, myClipNear))
        code |= 32;
    vertex[8] = code;
    return code;
}

int32_t RasterContext::outcodes2D(int32_t* vertex) const
{
    const int32_t x = vertex[4], y = vertex[5];
    int32_t right = myClipRight, left = myClipLeft, top = myClipTop, bottom = myClipBottom;
    // In 2D mode the limits are compared as they stand; otherwise they are slopes and grow with w.
    // With w = 2.0 and a right limit of 1.0, x = 2.5 is beyond 2.0 and sets bit 1.
    if (myMode2D == 0) {
        const int32_t w = vertex[7];
        right = fixedMul16(w, right);
        left = fixedMul16(w, left);
        top = fixedMul16(w, top);
        bottom = fixedMul16(w, bottom);
    }
    int32_t code = 0;
    if (x > right)
        code |= 1;
    if (x < left)
        code |= 2;
    if (y > top)
        code |= 4;
    if (y < bottom)
        code |= 8;
    vertex[8] = code;
    return code;
}

// Approximates log2(v) + 1 in 16.16 by straight lines between powers of two. For v = 3.0 one
// halving leaves 1.5 and n = 2.0, so the result is 2.5, where the exact value is about 2.58. Below
// one half the result is fixed at -1.0.
int32_t RasterContext::levelOfDetail(int32_t v)
{
    if (v < 0x8000) {
        return -One;
    }
    if (v < One) {
        return 2 * v - One;
    }
    int32_t n = One;
    while (v >= 2 * One) {
        n += One;
        v >>= 1;
    }
    return n + (v & 0xFFFF);
}
