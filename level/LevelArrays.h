// Small helpers over the engine's fixed-size arrays for the level world's lists.
//
// The arrays have no spare capacity, so appending copies the old elements into an array one
// longer; a failed allocation answers false.
#pragma once

#include "core/containers/Array.h"

#include <cstdint>

template <typename T>
bool appendValue(Array<T>& array, T value)
{
    Array<T> grown(array.length() + 1);
    if (grown.length() != array.length() + 1)
        return false;
    for (int32_t i = 0; i < array.length(); ++i)
        *grown.at(i) = *array.at(i);
    *grown.at(array.length()) = value;
    array.assign(grown);
    return array.length() == grown.length();
}

// Deletes every object the block points to, then empties it.
template <typename T>
void deleteEach(Array<T*>& array)
{
    for (int32_t i = 0; i < array.length(); ++i) {
        delete *array.at(i);
        *array.at(i) = nullptr;
    }
    array.resize(0);
}

template <typename T>
void deleteAndNull(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}
