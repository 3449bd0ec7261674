/*
 * Replaces the global operator new and delete so that every heap allocation goes through malloc
 * and is counted in an atomic live total, with a peak that only rises until resetPeak sets it back
 * to the live count. Array, nothrow and sized forms all call the same allocate and release pair.
 */
#include "heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t size)
{
    // A zero-byte request still asks malloc for one byte, so a null result always means failure.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        return nullptr;
    // Counts the usable size, not the requested one, so that release subtracts exactly what was
    // added; fetch_add returns the old total, hence the second addition.
    const std::size_t now = live.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t seen = peak.load();
    // On failure compare_exchange_weak reloads seen, so the loop stops once the stored peak is at
    // least now.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return block;
}

void release(void* block)
{
    if (block == nullptr)
        return;
    live.fetch_sub(malloc_usable_size(block));
    std::free(block);
}

} // namespace

namespace ZedirOruveved::HeapCounter {

std::size_t liveBytes()
{
    return live.load();
}

std::size_t resetPeak()
{
    const std::size_t now = live.load();
    peak.store(now);
    return now;
}

std::size_t peakBytes()
{
    return peak.load();
}

} // namespace ZedirOruveved::HeapCounter

void* operator new(std::size_t size)
{
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* block) noexcept
{
    release(block);
}

void operator delete[](void* block) noexcept
{
    release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}
