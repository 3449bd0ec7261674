#pragma once
// Counts the bytes that the program holds on the heap through operator new, so a
// benchmark can report the peak working memory of one call: take a mark before the
// call, read the peak above that mark after it. Linking heap_counter.cpp replaces the
// global allocation functions of the whole benchmark program.

#include <cstddef>

namespace ZedirOruveved::HeapCounter {

// Bytes currently held through operator new (as the allocator rounds them).
std::size_t liveBytes();
// Starts a new peak at the current live bytes and returns them.
std::size_t resetPeak();
// The largest live byte count since the last reset.
std::size_t peakBytes();

} // namespace ZedirOruveved::HeapCounter
