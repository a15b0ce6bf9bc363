/*
 * Replaces the C allocation functions and the C++ new and delete operators for the whole test
 * binary, passing each request on to glibc's internal allocator. Each allocating call first goes
 * through one counter, which advances only while a probe has switched counting on for the calling
 * thread. Releasing memory isn't counted. The flag and the count are per thread, so allocations on
 * other threads don't show up in a probe's result.
 */
#include "support/AllocationProbe.h"

#include <cstdlib>
#include <new>

extern "C"
{
    // Forwarding to plain malloc here would re-enter the replacement below and recurse without
    // end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    // Constant-initialised, so touching them never allocates.
    thread_local bool counting = false;
    thread_local std::size_t allocations = 0;

    inline void note()
    {
        if (counting)
            ++allocations;
    }
}

AllocationProbe::AllocationProbe()
{
    // Probes on one thread must not be nested: an inner one zeroes the outer count, and its
    // destructor ends counting for both.
    allocations = 0;
    counting = true;
}

AllocationProbe::~AllocationProbe() { counting = false; }

std::size_t AllocationProbe::count() const { return allocations; }

extern "C"
{
    void* malloc (std::size_t size) { note(); return __libc_malloc (size); }
    void* calloc (std::size_t count, std::size_t size) { note(); return __libc_calloc (count, size); }
    // Counts every call, even one that shrinks a block or leaves it in place.
    void* realloc (void* p, std::size_t size) { note(); return __libc_realloc (p, size); }
    void* memalign (std::size_t alignment, std::size_t size) { note(); return __libc_memalign (alignment, size); }
    void* aligned_alloc (std::size_t alignment, std::size_t size) { note(); return __libc_memalign (alignment, size); }
    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        note();
        *out = __libc_memalign (alignment, size);
        // The error is returned, as posix_memalign reports failure through its result.
        return *out != nullptr ? 0 : 12; // ENOMEM
    }
    void free (void* p) { __libc_free (p); }
}

void* operator new (std::size_t size)
{
    note();
    // A request for zero bytes asks for one, because operator new must return a non-null pointer.
    // Going straight to glibc instead of malloc keeps one new from counting twice.
    if (void* p = __libc_malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Counted once, inside the single-object operator it forwards to.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { note(); return __libc_malloc (size > 0 ? size : 1); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { note(); return __libc_malloc (size > 0 ? size : 1); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    note();
    if (void* p = __libc_memalign ((std::size_t) alignment, size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

// Blocks from the plain and the aligned forms both come from glibc's heap, so one release function
// serves every delete.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
