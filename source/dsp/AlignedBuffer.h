#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace vexil
{
// Allocator that aligns to a cache line, so vector loops and FFTW's SIMD plans
// see the same alignment on every buffer.
template <typename T>
struct CacheAlignedAllocator
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    CacheAlignedAllocator() = default;
    template <typename U>
    CacheAlignedAllocator (const CacheAlignedAllocator<U>&) noexcept
    {
    }

    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), alignment)); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, alignment); }

    template <typename U>
    bool operator== (const CacheAlignedAllocator<U>&) const noexcept
    {
        return true;
    }
};

using AlignedFloats = std::vector<float, CacheAlignedAllocator<float>>;
} // namespace vexil
