// RasterContext: the whole state of the software renderer "Ovra 1.0".
//
// Memory model. Stored span routines are 32-bit ARM code that receive this context in r0, read
// its fields at fixed byte offsets and follow the 32-bit addresses they find (target rows,
// texture levels, palettes, the reciprocal table). The host is 64-bit and stays so; the contract
// is kept exactly:
//  - every address field of a contract layout (RasterContext, TextureUnit, TextureSlot,
//    VertexArray, the polygon lists) is an Addr32, never a native pointer; every offset and
//    size is checked at compile time below;
//  - everything a routine can reach lives in the low arena (LowArena.h), mapped below 4 GB by
//    the platform layer and installed behind memAllocBytes: the context itself (create), its
//    tables and vertex buffer, the texture store and its buffers, span-routine records, pixel
//    planes and palettes;
//  - a native function held in a contract slot (the span entry with mySpanNative 1, the stage
//    slots) is a handle into a table of native routines (NativeRoutine.h), which can never equal
//    an arena address.
//
// Construction resets the matrix stacks and texture units; init builds the tables and sets the
// defaults. Floating point is used only while init builds the tables; everything after it is
// 16.16 with 64-bit products. The matrix stacks and the parameter setters trust balanced calls
// and in-range indexes as the callers keep them; a debug build asserts on stack overflow.
#pragma once

#include "renderer/Addr32.h"
#include "renderer/Matrix.h"
#include "renderer/NativeRoutine.h"
#include "renderer/TextureStore.h"
#include "renderer/VertexArray.h"

#include <cstddef>
#include <cstdint>

struct SpanRoutine;
class RasterContext;

constexpr int32_t TextureFilter_Nearest = 0;
constexpr int32_t TextureFilter_NearestMip = 1;
constexpr int32_t TextureFilter_NearestMipBlend = 2;
constexpr int32_t TextureFilter_Auto = 3;
constexpr int32_t TextureFilter_Bilinear = 4;
constexpr int32_t TextureFilter_BilinearMip = 5;
constexpr int32_t TextureFilter_Trilinear = 6;
constexpr int32_t TextureFilter_BilinearMipBlend = 7;
constexpr int32_t TextureWrap_Repeat = 1;
constexpr int32_t TextureWrap_Clamp = 2;
constexpr int32_t TextureWrap_Mirror = 3;

constexpr int32_t RasterContext_TextureUnits = 8;
constexpr int32_t RasterContext_ParamCount = 128;
constexpr int32_t RasterContext_InterpreterStackBytes = 1544;
constexpr int32_t PolygonList_Capacity = 15;

// Native functions the contract slots may hold, by kind.
struct PolygonList;
using NativeSpanFn = void (*)(RasterContext* context, int32_t a, int32_t b);
using PolygonStageFn = void (*)(RasterContext* context, PolygonList* list, int32_t count);
using RasterStageFn = void (*)(RasterContext* context, PolygonList* list);
using VertexMapStageFn = void (*)(RasterContext* context, PolygonList* list, int32_t index);
using VertexStageFn = void (*)(RasterContext* context, int32_t* vertex, int32_t number);

NativeRoutineTable<NativeSpanFn>& nativeSpanRoutines();
NativeRoutineTable<PolygonStageFn>& polygonStageRoutines();
NativeRoutineTable<RasterStageFn>& rasterStageRoutines();
NativeRoutineTable<VertexMapStageFn>& vertexMapStageRoutines();
NativeRoutineTable<VertexStageFn>& vertexStageRoutines();

// A polygon list of the pipeline: a count and up to 15 vertex-record addresses.
struct PolygonList {
    int32_t count;
    Addr32 vertices[PolygonList_Capacity];
};

// One texture unit: a copy of a store slot's 17 words, then what sampling derives from it.
struct TextureUnit {
    TextureSlot slot;
    int32_t log2Width;
    int32_t log2Height;
    int32_t bytesPerTexel;
    int32_t channelCode;
    int32_t filterMode;
    int32_t wrapMode;
    int32_t reserved[2];
    int32_t boundSlot;  // -1 for none

    TextureUnit();
    void bind(const TextureStore& store, int32_t n);
};

// 1 to 10 for n = 2, 4, ... 1024; 0 for every other value.
int32_t log2PowerOfTwo(int32_t n);

class RasterContext {
public:
    // A constructed context in the low arena, every field the constructor does not set zero;
    // null when the allocation fails or does not lie below 4 GB.
    static RasterContext* create();
    // Frees what the context owns, then the context.
    static void destroy(RasterContext* context);

    RasterContext(const RasterContext&) = delete;
    RasterContext& operator=(const RasterContext&) = delete;

    // Builds the tables, creates the texture store and the vertex buffer and sets the defaults;
    // registers the context with the display when there is one. False when an allocation fails
    // (what was made stays owned and is freed by destroy).
    bool init(int32_t vertexCapacity);
    void reset();

    // Span parameters, indexes 0 to 127; out-of-range writes are ignored, reads give 0.
    void setParam(uint32_t i, int32_t v);
    void setParams3(uint32_t i, int32_t a, int32_t b, int32_t c);
    void setParams4(uint32_t i, int32_t a, int32_t b, int32_t c, int32_t d);
    int32_t param(uint32_t i) const;

    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height, int32_t depthNear, int32_t depthFar);
    void setOrthographic(int32_t left, int32_t right, int32_t bottom, int32_t top, int32_t nearZ, int32_t farZ);
    void setFrustum(int32_t left, int32_t right, int32_t bottom, int32_t top, int32_t nearZ, int32_t farZ);
    void updateProjection(uint8_t updateClipVolume);

    void resetMatrices();
    void pushModelView() { myModelView.push(); }
    void popModelView() { myModelView.pop(); }
    void pushTextureMatrix() { myTextureMatrices.push(); }
    void popTextureMatrix() { myTextureMatrices.pop(); }
    void pushMatricesB() { myMatrices3DB.push(); }
    void popMatricesB() { myMatrices3DB.pop(); }
    void pushTransform(const Matrix3x3* matrix, const Vector3* translation);
    void pushInverseRigid(const Matrix3D& m);

    void bindTargetBuffers();
    void createTargetSlots(int32_t width, int32_t height, uint32_t colorFormat);
    // Fills the bound colour plane row by row with the clear colour in the colour slot's format;
    // returns that format, or 0 when nothing was written (no slot, no plane, other format).
    uint32_t clearColorPlane(int32_t width, int32_t height);
    void clearDepthPlane(int32_t width, int32_t height);
    void clearStencilPlane(int32_t width, int32_t height);
    void clearTargetSlots();

    void bindTexture(int32_t unit, int32_t slot);
    int32_t findTextureUnit(int32_t slot) const;
    void unbindTexture(int32_t unit);
    // The store's release hook: before slot's buffer goes, every unit bound to the slot is
    // unbound and its level addresses nulled, so no span samples released memory.
    void forgetTextureSlot(int32_t slot);

    void setSpanRoutine(const SpanRoutine* routine);
    // Installs a built-in span: mySpanCode := its handle, mySpanNative := 1.
    void setNativeSpan(NativeSpanFn span);

    void sinCos(int32_t angle, int32_t& cosine, int32_t& sine) const;
    void reciprocal(int32_t d, int32_t& r, int32_t& s) const;
    int32_t outcodes3D(int32_t* vertex) const;
    int32_t outcodes2D(int32_t* vertex) const;
    static int32_t levelOfDetail(int32_t v);

    TextureStore* textures() const { return myTextures.as<TextureStore>(); }

    // ---- fields, in the order and widths the stored routines read
    int32_t myScratch[128];
    int32_t myParams[RasterContext_ParamCount];
    int32_t myClipX0, myClipY0, myClipX1, myClipY1;
    int32_t myReservedAfterClip[3];
    uint8_t myReservedBeforeTables[16];
    int32_t myRecipLimit;
    Addr32 myRecipMantissa;  // uint16[4096]
    Addr32 myRecip;          // int32[4096]
    Addr32 myRecipShift;     // int8[4096]
    Addr32 myCosTable;       // uint16[257]
    int32_t myRootLimit;
    Addr32 myRootTable;  // int32[4096]
    Addr32 myColorBase;
    int32_t myTargetHeight;
    int32_t myColorPitch;
    Addr32 myColorRow;
    Addr32 myDepthBase;
    int32_t myDepthPitch;
    Addr32 myDepthRow;
    Addr32 myStencilBase;
    Addr32 myStencilRow;
    int32_t myStencilPitch;
    uint8_t myReservedBeforeCull[4];
    uint8_t myCullEnabled;
    uint8_t myCullFace;
    uint8_t myStripIsFan;
    uint8_t myReservedAfterStrip;
    uint8_t myDepthWrite;
    uint8_t myDepthTest;
    uint8_t myReservedAfterDepth[2];
    TextureUnit myTextureUnits[RasterContext_TextureUnits];
    int32_t myPerspective;
    uint8_t myReservedAfterPerspective[4];
    Addr32 myTexelAddresses[4];
    Addr32 myVertexBuffer;  // int32[myVertexBufferWords]
    int32_t myVertexCount;
    int32_t myVertexBufferWords;
    int32_t myReservedAfterVertices[8];
    int32_t myPerspA[20];
    int32_t myPerspB[20];
    int32_t myPerspC[20];
    int32_t myPerspD[20];
    int32_t myAttrRow[40];
    int32_t myAttrDx[20];
    int32_t myAttrDy[20];
    int32_t myAttrSpan[20];
    uint8_t myReservedAfterAttributes[320];
    int32_t myViewportX, myViewportY, myViewportWidth, myViewportHeight;
    int32_t myDepthFar;
    int32_t myDepthNear;
    int32_t myFrustumLeft, myFrustumRight, myFrustumBottom, myFrustumTop, myFrustumNear, myFrustumFar;
    int32_t myProjectionOrtho;
    int32_t myMapXOffset, myMapXScale, myMapYOffset, myMapYScale, myMapZOffset, myMapZScale;
    int32_t myClipLeft, myClipRight, myClipBottom, myClipTop, myClipNear, myClipFar;
    int32_t myReservedAfterClipVolume[2];
    MatrixStack2D myMatrices2D;
    int32_t myColorSlot, myDepthSlot, myStencilSlot;  // -1: none
    int32_t myColorA, myColorR, myColorG, myColorB;
    int32_t myClearA, myClearR, myClearG, myClearB;
    int32_t myClearStencil;
    int32_t myClearDepth;
    VertexArray myPositions;
    VertexArray myIndexArray;
    int32_t myAttribArrayCount;
    VertexArray myAttribArrays[10];
    uint32_t mySpanCode;  // mySpanNative 0: Addr32 of ARM code; 1: a nativeSpanRoutines handle
    int32_t mySpanNative;
    int32_t mySpanAttrCount;
    int32_t mySpanExtraCount;
    int32_t mySpanPerspAttr;
    int32_t mySpanParam29;
    int32_t mySpanParam28;
    int32_t myRasterKind;
    PolygonList myVertexPtrs[4];
    MatrixStack3D myTextureMatrices;
    MatrixStack3D myMatrices3DB;
    MatrixStack3D myModelView;
    uint8_t myInterpreterStack[RasterContext_InterpreterStackBytes];
    uint8_t myReservedAfterStack[4];
    Addr32 myTextures;  // TextureStore
    int32_t myWireframe;
    int32_t myReservedAfterWireframe;
    uint8_t myWholePolygons;
    uint8_t myMode2D;
    uint8_t myReservedAfterModes[2];
    uint32_t myPolygonStage;  // polygonStageRoutines handle
    uint32_t myRasterStage;   // rasterStageRoutines handle
    int32_t myReservedAfterRasterStage;
    uint32_t myVertexMapStage;  // vertexMapStageRoutines handle
    int32_t myReservedAfterVertexMapStage;
    uint32_t myVertexStage;  // vertexStageRoutines handle; 0 after init
    int32_t myReservedAfterVertexStage;
    uint8_t myReservedTail[25604];
    int32_t myReservedLast[2];

private:
    // Defaulted, so that create's value-initialisation zeroes every field before the members'
    // own constructors run (a memset before the constructor is a dead store to the compiler).
    RasterContext() = default;
    ~RasterContext();

    bool buildTables();
    void freeOwned();
};

static_assert(sizeof(TextureUnit) == 104, "texture unit record");
static_assert(offsetof(TextureUnit, log2Width) == 68 && offsetof(TextureUnit, filterMode) == 84 &&
                  offsetof(TextureUnit, boundSlot) == 100,
              "texture unit fields after the slot copy");
static_assert(offsetof(TextureSlot, myPalette) == 16 && offsetof(TextureSlot, myLevels) == 28, "texture slot words");
static_assert(sizeof(PolygonList) == 64, "polygon list");

static_assert(offsetof(RasterContext, myParams) == 512, "layout");
static_assert(offsetof(RasterContext, myClipX0) == 1024, "layout");
static_assert(offsetof(RasterContext, myRecipLimit) == 1068, "layout");
static_assert(offsetof(RasterContext, myRecip) == 1076, "layout");
static_assert(offsetof(RasterContext, myCosTable) == 1084, "layout");
static_assert(offsetof(RasterContext, myRootTable) == 1092, "layout");
static_assert(offsetof(RasterContext, myColorBase) == 1096, "layout");
static_assert(offsetof(RasterContext, myColorRow) == 1108, "layout");
static_assert(offsetof(RasterContext, myDepthBase) == 1112, "layout");
static_assert(offsetof(RasterContext, myDepthRow) == 1120, "layout");
static_assert(offsetof(RasterContext, myStencilPitch) == 1132, "layout");
static_assert(offsetof(RasterContext, myCullEnabled) == 1140, "layout");
static_assert(offsetof(RasterContext, myDepthWrite) == 1144, "layout");
static_assert(offsetof(RasterContext, myTextureUnits) == 1148, "layout");
static_assert(offsetof(RasterContext, myPerspective) == 1980, "layout");
static_assert(offsetof(RasterContext, myTexelAddresses) == 1988, "layout");
static_assert(offsetof(RasterContext, myVertexBuffer) == 2004, "layout");
static_assert(offsetof(RasterContext, myPerspA) == 2048, "layout");
static_assert(offsetof(RasterContext, myAttrRow) == 2368, "layout");
static_assert(offsetof(RasterContext, myAttrDx) == 2528, "layout");
static_assert(offsetof(RasterContext, myAttrDy) == 2608, "layout");
static_assert(offsetof(RasterContext, myAttrSpan) == 2688, "layout");
static_assert(offsetof(RasterContext, myViewportX) == 3088, "layout");
static_assert(offsetof(RasterContext, myDepthFar) == 3104, "layout");
static_assert(offsetof(RasterContext, myFrustumLeft) == 3112, "layout");
static_assert(offsetof(RasterContext, myProjectionOrtho) == 3136, "layout");
static_assert(offsetof(RasterContext, myMapXOffset) == 3140, "layout");
static_assert(offsetof(RasterContext, myClipLeft) == 3164, "layout");
static_assert(offsetof(RasterContext, myMatrices2D) == 3196, "layout");
static_assert(offsetof(RasterContext, myColorSlot) == 3680, "layout");
static_assert(offsetof(RasterContext, myColorA) == 3692, "layout");
static_assert(offsetof(RasterContext, myClearA) == 3708, "layout");
static_assert(offsetof(RasterContext, myClearStencil) == 3724, "layout");
static_assert(offsetof(RasterContext, myPositions) == 3732, "layout");
static_assert(offsetof(RasterContext, myIndexArray) == 3764, "layout");
static_assert(offsetof(RasterContext, myAttribArrayCount) == 3796, "layout");
static_assert(offsetof(RasterContext, myAttribArrays) == 3800, "layout");
static_assert(offsetof(RasterContext, mySpanCode) == 4120, "layout");
static_assert(offsetof(RasterContext, myRasterKind) == 4148, "layout");
static_assert(offsetof(RasterContext, myVertexPtrs) == 4152, "layout");
static_assert(offsetof(RasterContext, myTextureMatrices) == 4408, "layout");
static_assert(offsetof(RasterContext, myMatrices3DB) == 5452, "layout");
static_assert(offsetof(RasterContext, myModelView) == 6496, "layout");
static_assert(offsetof(RasterContext, myInterpreterStack) == 7540, "layout");
static_assert(offsetof(RasterContext, myTextures) == 9088, "layout");
static_assert(offsetof(RasterContext, myWireframe) == 9092, "layout");
static_assert(offsetof(RasterContext, myWholePolygons) == 9100, "layout");
static_assert(offsetof(RasterContext, myPolygonStage) == 9104, "layout");
static_assert(offsetof(RasterContext, myRasterStage) == 9108, "layout");
static_assert(offsetof(RasterContext, myVertexMapStage) == 9116, "layout");
static_assert(offsetof(RasterContext, myVertexStage) == 9124, "layout");
static_assert(offsetof(RasterContext, myReservedTail) == 9132, "layout");
static_assert(offsetof(RasterContext, myReservedLast) == 34736, "layout");
static_assert(sizeof(RasterContext) == 34744, "the raster context is 34,744 bytes");
