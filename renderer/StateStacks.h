// StateStacks: five small stacks that save and restore groups of drawing state.
//
// The graphics context creates them with a capacity of 3, reads and writes the top elements
// directly, and pushes and pops them by group: 0 the first state flag, 1 the second flag with
// its mode value, 2 the current colour, 3 the fourth flag. A push copies the top into the next
// element, so the new top starts as the old one; a pop only lowers the depth. The stacks trust
// balanced calls: a debug build asserts on a push at full capacity and on a pop of the base
// element. Elements start unset; the caller writes element 0 after create.
#pragma once

#include <cstddef>
#include <cstdint>

// The current colour as the graphics context keeps it: the packed A8R8G8B8 word, then the four
// 16.16 channels alpha, red, green, blue.
struct ColorState {
    uint32_t packed;
    int32_t channels[4];
};

static_assert(sizeof(ColorState) == 20, "the colour element is 20 bytes");

template <typename Element>
struct StateStack {
    Element* myElements;
    int32_t myCapacity;
    int32_t depth;

    // capacity uninitialised elements, depth 1. A failed allocation (or a capacity whose size in
    // bytes does not fit 32 bits) leaves the array null with depth 1.
    void create(int32_t capacity);
    void destroy();
    void push();
    void pop();
    Element& top() { return myElements[depth - 1]; }
};

class StateStacks {
public:
    StateStacks();
    ~StateStacks();

    StateStacks(const StateStacks&) = delete;
    StateStacks& operator=(const StateStacks&) = delete;

    void create(int32_t capacity);
    void destroy();
    // Groups 0 to 3; any other group does nothing.
    void push(int32_t group);
    void pop(int32_t group);

    StateStack<uint8_t> myFlag0;
    StateStack<uint8_t> myFlag1;
    StateStack<int32_t> myMode;
    StateStack<ColorState> myColor;
    StateStack<uint8_t> myFlag3;
};

// Debug traces: each formats through debugFormat and the text is dropped.
void traceText(const char* text);
void traceInt(const char* text, int32_t value);
// "%s %x %d.%03d": the word, its arithmetic integer part and the thousandths of its low 16 bits.
void traceFixed(const char* text, int32_t value);
void traceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
