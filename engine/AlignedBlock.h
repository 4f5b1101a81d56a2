#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

/**
    A zero-filled array of doubles whose first element lies on an aligned boundary (64 bytes by
    default, 16 for the direct FIR kernels).

    The memory is taken with `alignment` spare bytes; the data start is placed at the next multiple
    of the alignment strictly above the raw address, and the raw address is kept in the 8 bytes just
    before the data start, where release finds it. Every FFT and convolver buffer is one of these.

    Allocation happens only in the constructor, allocate(), resize() and copy assignment of a
    different size; move, swap and clear() never allocate, so they are safe on the audio thread.
*/
class AlignedBlock
{
public:
    static constexpr std::size_t defaultAlignment = 64;

    AlignedBlock() noexcept = default;

    /** A block of `count` zeros aligned to `alignmentBytes` (a power of two, at least 16). */
    explicit AlignedBlock (std::size_t count, std::size_t alignmentBytes = defaultAlignment)
    {
        allocate (count, alignmentBytes);
    }

    AlignedBlock (const AlignedBlock& other) : AlignedBlock (other.count, other.alignment)
    {
        if (count != 0)
            std::memcpy (elements, other.elements, count * sizeof (double));
    }

    AlignedBlock& operator= (const AlignedBlock& other)
    {
        if (this != &other)
        {
            if (count != other.count || alignment != other.alignment)
                allocate (other.count, other.alignment);

            if (count != 0)
                std::memcpy (elements, other.elements, count * sizeof (double));
        }
        return *this;
    }

    AlignedBlock (AlignedBlock&& other) noexcept { swap (other); }

    AlignedBlock& operator= (AlignedBlock&& other) noexcept
    {
        AlignedBlock moved (std::move (other));
        swap (moved);
        return *this;
    }

    ~AlignedBlock() { release(); }

    /** Replaces the contents by `count` zeros (the old data are dropped even when the size is equal). */
    void allocate (std::size_t newCount, std::size_t alignmentBytes = defaultAlignment)
    {
        release();
        alignment = alignmentBytes;

        if (newCount == 0)
            return;

        const std::size_t bytes = newCount * sizeof (double) + alignmentBytes;
        auto* raw = static_cast<unsigned char*> (::operator new (bytes));
        std::memset (raw, 0, bytes);

        // Strictly above the raw address, so there is always room for the stored pointer.
        const auto rawAddress = reinterpret_cast<std::uintptr_t> (raw);
        const auto alignedAddress = (rawAddress + alignmentBytes) & ~(std::uintptr_t (alignmentBytes) - 1);
        elements = reinterpret_cast<double*> (alignedAddress);
        std::memcpy (reinterpret_cast<unsigned char*> (elements) - sizeof (void*), &raw, sizeof (void*));
        count = newCount;
    }

    /** Reallocates as zeros only when the size differs; otherwise keeps the contents. */
    void resize (std::size_t newCount, std::size_t alignmentBytes = defaultAlignment)
    {
        if (newCount != count || alignmentBytes != alignment)
            allocate (newCount, alignmentBytes);
    }

    /** Sets every element to zero. Never allocates. */
    void clear() noexcept
    {
        if (count != 0)
            std::memset (elements, 0, count * sizeof (double));
    }

    void swap (AlignedBlock& other) noexcept
    {
        std::swap (elements, other.elements);
        std::swap (count, other.count);
        std::swap (alignment, other.alignment);
    }

    double* data() noexcept { return elements; }
    const double* data() const noexcept { return elements; }
    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }

    double& operator[] (std::size_t index) noexcept { return elements[index]; }
    const double& operator[] (std::size_t index) const noexcept { return elements[index]; }

    double* begin() noexcept { return elements; }
    double* end() noexcept { return elements + count; }
    const double* begin() const noexcept { return elements; }
    const double* end() const noexcept { return elements + count; }

private:
    void release() noexcept
    {
        if (elements != nullptr)
        {
            void* raw = nullptr;
            std::memcpy (&raw, reinterpret_cast<unsigned char*> (elements) - sizeof (void*), sizeof (void*));
            ::operator delete (raw);
        }

        elements = nullptr;
        count = 0;
    }

    double* elements = nullptr;
    std::size_t count = 0;
    std::size_t alignment = defaultAlignment;
};
