#pragma once

#include "engine/FrameBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

/** Delay line of T: a zero-filled array, its length and the write position.

    The cell at writeIndex holds the oldest sample. Storage is 16-byte aligned and its capacity
    padded to a multiple of 8 entries. resize() allocates; everything else is real-time safe.
*/
template <typename T>
class RingBuffer
{
public:
    RingBuffer() = default;
    explicit RingBuffer (uint32_t initialLength) { resize (initialLength); }

    RingBuffer (RingBuffer&&) noexcept = default;
    RingBuffer& operator= (RingBuffer&&) noexcept = default;

    /** Changes the length, keeping the newest min (old, new) samples so that the newest sits at
        newLength - 1; writeIndex becomes 0. Nothing happens when the length is unchanged.
        Allocates: never call on the audio thread.
    */
    void resize (uint32_t newLength)
    {
        if (newLength == length)
            return;

        Storage newData = allocate (newLength);
        const uint32_t kept = std::min (length, newLength);

        // The newest sample of the old line sits just before writeIndex.
        for (uint32_t i = 0; i < kept; ++i)
        {
            const uint32_t from = (writeIndex + length - kept + i) % length;
            newData.get()[newLength - kept + i] = data.get()[from];
        }

        data = std::move (newData);
        length = newLength;
        writeIndex = 0;
    }

    /** Zeroes every cell and sets writeIndex to 0. */
    void clear() noexcept
    {
        std::fill (data.get(), data.get() + length, T {});
        writeIndex = 0;
    }

    /** Exchanges x with the oldest cell and advances: returns the sample of `length` frames ago. */
    T swapSample (T x) noexcept
    {
        T out = data.get()[writeIndex];
        data.get()[writeIndex] = x;
        advance();
        return out;
    }

    /** Writes x into the oldest cell without reading it and advances. */
    void pushSample (T x) noexcept
    {
        data.get()[writeIndex] = x;
        advance();
    }

    /** Swaps each frame of the block through the line: the block comes out delayed by `length`
        frames. A line of length 0 leaves the block alone.
    */
    void swapBlock (FrameBlock<T>& block) noexcept
    {
        if (length == 0)
            return;
        for (int i = 0; i < block.count; ++i)
            block.samples[i] = swapSample (block.samples[i]);
    }

    /** Writes the block into the line without reading, keeping its history current. */
    void pushBlock (const FrameBlock<T>& block) noexcept
    {
        if (length == 0)
            return;
        for (int i = 0; i < block.count; ++i)
            pushSample (block.samples[i]);
    }

    uint32_t getLength() const noexcept { return length; }
    uint32_t getWriteIndex() const noexcept { return writeIndex; }
    void setWriteIndex (uint32_t index) noexcept { writeIndex = length > 0 ? index % length : 0; }

    /** Cell i of the storage (0 ... length - 1), independent of writeIndex. */
    T& operator[] (uint32_t i) noexcept { return data.get()[i]; }
    const T& operator[] (uint32_t i) const noexcept { return data.get()[i]; }

    T* getData() noexcept { return data.get(); }
    const T* getData() const noexcept { return data.get(); }

private:
    struct FreeDeleter
    {
        void operator() (T* p) const noexcept { std::free (p); }
    };
    using Storage = std::unique_ptr<T, FreeDeleter>;

    static Storage allocate (uint32_t n)
    {
        const size_t padded = ((size_t (n) + 7) / 8) * 8;
        if (padded == 0)
            return {};
        const size_t bytes = ((padded * sizeof (T) + 15) / 16) * 16;
        void* raw = std::aligned_alloc (16, bytes);
        if (raw == nullptr)
            throw std::bad_alloc();
        T* p = static_cast<T*> (raw);
        std::uninitialized_fill_n (p, padded, T {});
        return Storage (p);
    }

    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }

    Storage data;
    uint32_t length = 0;
    uint32_t writeIndex = 0;
};
