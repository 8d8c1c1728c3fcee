#pragma once

#include "memory/large_pages.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace memory {

// An allocator that asks for large memory pages for a large block (see preferLargePages); small blocks come
// from the ordinary heap: for the vectors a formatter fills as it reads a large document.
template <typename T> struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U> &) {}

    T *allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < largeBlock)
            return std::allocator<T>().allocate(n);
        // Whole large pages: a block of half a page gets one.
        void *p = nullptr;
        if (posix_memalign(&p, largePage, (bytes + largePage - 1) & ~(largePage - 1)) != 0)
            throw std::bad_alloc();
        preferLargePages(p, (bytes + largePage - 1) & ~(largePage - 1));
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n)
    {
        if (n * sizeof(T) < largeBlock)
            std::allocator<T>().deallocate(p, n);
        else
            std::free(p);
    }
    template <typename U> bool operator==(const LargePageAllocator<U> &) const { return true; }
    template <typename U> bool operator!=(const LargePageAllocator<U> &) const { return false; }

private:
    static constexpr size_t largePage = 2 * 1024 * 1024;
    static constexpr size_t largeBlock = largePage / 4;
};

template <typename T> using LargeVector = std::vector<T, LargePageAllocator<T>>;

} // namespace memory
