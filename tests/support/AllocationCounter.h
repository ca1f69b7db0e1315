#pragma once

// Replaces the global operator new and delete, and malloc, calloc, realloc and free, of
// the test program that includes it, so a test can show that audio-thread code does not
// allocate: JUCE's HeapBlock (under Array and MidiBuffer) allocates with malloc and
// realloc, not with new. Include it in exactly one source file per test program. Only
// allocations made by the thread that opened an AllocationCounter are counted; everything
// else passes straight through to the C library.
//
// Under a sanitizer that keeps the malloc family for itself (address, thread, memory,
// realtime) only operator new is counted: countsMallocFamily tells a test which.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VARNIX_TEST_SANITIZER_OWNS_MALLOC 1
 #define VARNIX_TEST_MALLOC_NOT_COUNTED_BECAUSE "the sanitizer of this build keeps malloc for itself"
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) \
     || __has_feature(realtime_sanitizer)
  #define VARNIX_TEST_SANITIZER_OWNS_MALLOC 1
  #define VARNIX_TEST_MALLOC_NOT_COUNTED_BECAUSE "the sanitizer of this build keeps malloc for itself"
 #endif
#endif

#if !defined(VARNIX_TEST_SANITIZER_OWNS_MALLOC) && !defined(__GLIBC__)
 // The replacement below forwards to glibc's own entry points. Elsewhere (MinGW's C
 // runtime on Windows) malloc cannot be replaced from the program: only new is counted.
 #define VARNIX_TEST_SANITIZER_OWNS_MALLOC 1
 #define VARNIX_TEST_MALLOC_NOT_COUNTED_BECAUSE \
     "this C library's malloc cannot be replaced by the program (only glibc's can): only operator new is counted"
#endif

#ifndef VARNIX_TEST_SANITIZER_OWNS_MALLOC
extern "C"
{
    // glibc's allocator under its own names, which stay reachable when the program
    // defines malloc and friends.
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* p, std::size_t size);
    void __libc_free (void* p);
}
#endif

namespace varnix::test
{
inline thread_local bool countingAllocationsOnThisThread = false;
inline std::atomic<int> countedAllocations { 0 };

#ifdef VARNIX_TEST_SANITIZER_OWNS_MALLOC
inline constexpr bool countsMallocFamily = false;
/** Why the malloc family is not counted, for a test's skip message. */
inline constexpr const char* mallocNotCountedBecause = VARNIX_TEST_MALLOC_NOT_COUNTED_BECAUSE;
#else
inline constexpr bool countsMallocFamily = true;
inline constexpr const char* mallocNotCountedBecause = "";
#endif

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

inline void noteAllocation() noexcept
{
    if (countingAllocationsOnThisThread)
        ++countedAllocations;
}

inline void* countedAllocate (std::size_t size)
{
    noteAllocation();
#ifdef VARNIX_TEST_SANITIZER_OWNS_MALLOC
    void* p = std::malloc (size == 0 ? 1 : size);
#else
    // Not through malloc, which would count the same allocation again.
    void* p = __libc_malloc (size == 0 ? 1 : size);
#endif
    if (p != nullptr)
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
// The nothrow forms too (std::stable_sort's buffer takes one): under a sanitizer the ones it
// keeps would hand out memory that the delete above frees as its own.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return varnix::test::countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

#ifndef VARNIX_TEST_SANITIZER_OWNS_MALLOC
// The rest of glibc's family (posix_memalign, aligned_alloc, strdup ...) allocates from the
// same heap, so free below releases it as well.
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        varnix::test::noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        varnix::test::noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        // Growing or moving a block allocates as much as a new one does.
        varnix::test::noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept { __libc_free (p); }
}
#endif
