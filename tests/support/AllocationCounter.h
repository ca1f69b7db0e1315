#pragma once

// Replaces the global operator new and delete of the test program that includes it,
// so a test can show that audio-thread code does not allocate. Include it in exactly
// one source file per test program. Only allocations made by the thread that opened
// an AllocationCounter are counted; everything else passes straight through.

#include <atomic>
#include <cstdlib>
#include <new>

namespace varnix::test
{
inline thread_local bool countingAllocationsOnThisThread = false;
inline std::atomic<int> countedAllocations { 0 };

/** Counts the allocations this thread makes while the object lives. */
struct AllocationCounter
{
    AllocationCounter()
    {
        countedAllocations = 0;
        countingAllocationsOnThisThread = true;
    }
    ~AllocationCounter() { countingAllocationsOnThisThread = false; }
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    int count() const { return countedAllocations.load(); }
};

inline void* countedAllocate (std::size_t size)
{
    if (countingAllocationsOnThisThread)
        ++countedAllocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace varnix::test

void* operator new (std::size_t size) { return varnix::test::countedAllocate (size); }
void* operator new[] (std::size_t size) { return varnix::test::countedAllocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
