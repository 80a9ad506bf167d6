/*
 * Holds the bodies behind the saved drawing state, one heap array per stack, and hands the debug
 * traces on to the log. The group calls fan out to typed stacks whose template bodies live here,
 * so an element type links from other sources only if it is instantiated below. create has to run
 * before any push or pop, since the constructor leaves every array null.
 */
#include "renderer/StateStacks.h"

#include "core/base/Debug.h"

#include <cassert>
#include <cstdarg>
#include <cstring>
#include <new>

template <typename Element>
void StateStack<Element>::create(int32_t capacity)
{
    // An earlier array is not freed here, so a stack that is created again must be destroyed
    // first.
    myElements = nullptr;
    myCapacity = 0;
    depth = 1;
    // The product is formed in 64 bits so that the limit test sees its true value: 300,000,000
    // ColorState elements come to 6,000,000,000 bytes and are refused.
    const uint64_t bytes = static_cast<uint64_t>(capacity < 0 ? 0 : capacity) * sizeof(Element);
    if (capacity <= 0 || bytes > UINT32_MAX) {
        return;
    }
    myElements = new (std::nothrow) Element[static_cast<size_t>(capacity)];
    if (myElements != nullptr) {
        myCapacity = capacity;
    }
}

template <typename Element>
void StateStack<Element>::destroy()
{
    delete[] myElements;
    myElements = nullptr;
    myCapacity = 0;
    depth = 0;
}

template <typename Element>
void StateStack<Element>::push()
{
    assert(depth >= 1 && depth < myCapacity && "state stack pushed beyond its capacity");
    if (myElements == nullptr) {
        return;
    }
    // The copy is bytewise, so Element must stay trivially copyable.
    std::memcpy(&myElements[depth], &myElements[depth - 1], sizeof(Element));
    ++depth;
}

template <typename Element>
void StateStack<Element>::pop()
{
    assert(depth > 1 && "state stack popped below its base element");
    --depth;
}

template struct StateStack<uint8_t>;
template struct StateStack<int32_t>;
template struct StateStack<ColorState>;

StateStacks::StateStacks()
    : myFlag0{nullptr, 0, 0}, myFlag1{nullptr, 0, 0}, myMode{nullptr, 0, 0}, myColor{nullptr, 0, 0}, myFlag3{nullptr, 0,
                                                                                                             0}
{}

StateStacks::~StateStacks() { destroy(); }

void StateStacks::create(int32_t capacity)
{
    myFlag0.create(capacity);
    myFlag1.create(capacity);
    myMode.create(capacity);
    myColor.create(capacity);
    myFlag3.create(capacity);
}

void StateStacks::destroy()
{
    myFlag0.destroy();
    myFlag1.destroy();
    myMode.destroy();
    myColor.destroy();
    myFlag3.destroy();
}

void StateStacks::push(int32_t group)
{
    switch (group) {
    case 0: myFlag0.push(); break;
    // Flag and mode move together here and in pop, which keeps their depths equal.
    case 1:
        myFlag1.push();
        myMode.push();
        break;
    case 2: myColor.push(); break;
    case 3: myFlag3.push(); break;
    default: break;
    }
}

void StateStacks::pop(int32_t group)
{
    switch (group) {
    case 0: myFlag0.pop(); break;
    case 1:
        myFlag1.pop();
        myMode.pop();
        break;
    case 2: myColor.pop(); break;
    case 3: myFlag3.pop(); break;
    default: break;
    }
}

void traceText(const char* text) { debugLog("%s", text); }

void traceInt(const char* text, int32_t value) { debugLog("%s %d", text, value); }

void traceFixed(const char* text, int32_t value)
{
    // For 0x18000 the fraction is (0x8000 * 1000) >> 16 = 500, printed as 1.500; the masked
    // product stays below 2^26.
    const uint32_t word = static_cast<uint32_t>(value);
    const int32_t fraction = static_cast<int32_t>(((word & 0xFFFF) * 1000) >> 16);
    debugLog("%s %x %d.%03d", text, word, value >> 16, fraction);
}

void traceFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debugFormat(format, args);
    va_end(args);
}
