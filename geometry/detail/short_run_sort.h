#pragma once
// Sorting the short runs that the analysis's buckets usually hold (a vertex's edges, a
// triangle's candidates): insertion sort up to 24 items, std::sort beyond. Not stable.
// Private to the analysis.

#include <algorithm>

namespace ZedirOruveved::detail {

template <typename Entry, typename Less> inline void sortBucket(Entry* first, Entry* last, Less less)
{
    // An empty bucket may start at a null pointer, which must not be stepped past.
    if (last - first < 2)
        return;
    if (last - first > 24) {
        std::sort(first, last, less);
        return;
    }
    for (Entry* item = first + 1; item < last; ++item) {
        Entry value = *item;
        Entry* hole = item;
        while (hole > first && less(value, hole[-1])) {
            *hole = hole[-1];
            --hole;
        }
        *hole = value;
    }
}

} // namespace ZedirOruveved::detail
