/*
 * Replaces the global operator new and delete family with versions built on malloc and
 * aligned_alloc, and adds one to a per-thread count on each allocation made while counting is on.
 * An AllocationCounter turns counting on for its own thread when it is built. It records the count
 * at that moment and whether counting was already on, and puts that flag back when it is
 * destroyed, so counters can nest. count() is the number of allocations since the counter was
 * built. Deletes are not counted. Every delete form calls free, which releases memory from both
 * malloc and aligned_alloc.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* countedAllocate (std::size_t size)
{
    if (counting)
        ++allocations;

    // malloc(0) may return null even when it succeeds, so a zero-size request asks for one byte; a
    // null result then always means failure.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc needs a size that is a multiple of the alignment; for example, size 100 with
    // alignment 64 gives (100 + 63) / 64 * 64 = 128.
    const auto rounded = (size + align - 1) / align * align;

    // A zero size rounds to zero, so one alignment unit is requested instead.
    if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

// startCount is the thread's running total at this moment, so count() leaves out allocations made
// before the scope opened.
AllocationCounter::AllocationCounter() :
    startCount (allocations), wasCounting (counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = wasCounting;
}

std::size_t AllocationCounter::count() const
{
    return allocations - startCount;
}

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
// The nothrow forms count through the same path and turn bad_alloc into a null return.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return countedAllocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return countedAllocateAligned (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
