// Array<T>: the engine's fixed-size value array, {data, count} with no spare capacity.
//
// A resize throws the old contents away and yields count fresh elements: zero for numbers, empty
// objects for ValueString and IntArray elements. Code that wants to keep elements copies them out
// first. Arrays are values: copies are deep and share nothing. When the storage cannot be
// allocated, or its size in bytes would not fit in 32 bits, the array stays empty (count 0).
// Element access is not checked. Data is null exactly when the count is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

template <typename T>
class Array {
public:
    Array();
    // Empty when count <= 0.
    explicit Array(int32_t count);
    Array(const Array& other);
    Array& operator=(const Array& other);
    ~Array();

    // Frees the contents, then copies the other's elements (assigning to itself changes nothing).
    void assign(const Array& other);
    // Frees the contents; then, when count > 0, allocates count zeroed or empty elements.
    void resize(int32_t count);

    T* at(int32_t index) { return myData + index; }
    const T* at(int32_t index) const { return myData + index; }
    T* data() { return myData; }
    const T* data() const { return myData; }
    int32_t length() const { return myCount; }
    int32_t size() const { return myCount; }

private:
    void release();

    T* myData;
    int32_t myCount;
};

using ByteArray = Array<uint8_t>;
using IntArray = Array<int32_t>;

template <typename T>
Array<T>::Array() : myData(nullptr), myCount(0)
{}

template <typename T>
Array<T>::Array(int32_t count) : Array()
{
    resize(count);
}

template <typename T>
Array<T>::Array(const Array& other) : Array()
{
    assign(other);
}

template <typename T>
Array<T>& Array<T>::operator=(const Array& other)
{
    assign(other);
    return *this;
}

template <typename T>
Array<T>::~Array()
{
    release();
}

template <typename T>
void Array<T>::release()
{
    delete[] myData;
    myData = nullptr;
    myCount = 0;
}

template <typename T>
void Array<T>::resize(int32_t count)
{
    release();
    if (count <= 0 || static_cast<uint64_t>(count) * sizeof(T) > UINT32_MAX)
        return;
    // Value-initialised: numbers are 0, objects are constructed empty.
    myData = new (std::nothrow) T[static_cast<size_t>(count)]();
    if (myData)
        myCount = count;
}

template <typename T>
void Array<T>::assign(const Array& other)
{
    if (&other == this)
        return;
    release();
    if (other.myCount <= 0)
        return;
    resize(other.myCount);
    for (int32_t i = 0; i < myCount; ++i)
        myData[i] = other.myData[i];
}
