// Whole pages straight from the system, for the model reader's scratch blocks and list hints.
#pragma once

#include <cstddef>

// The size of a huge page where the system offers them (2 MiB on x86-64 and arm64 Linux).
constexpr size_t kHugePageBytes = size_t(2) << 20;

// `bytes` of zeroed, writable pages, or null when the system has none to give.
void* PagesMap(size_t bytes);
// Gives back pages that PagesMap returned, with the same size.
void PagesUnmap(void* pages, size_t bytes);
// Gives the whole pages within [from, from + bytes) of pages that PagesMap returned back to the
// system while the mapping stays; they must not be read again.
void PagesDiscard(void* from, size_t bytes);
// Offers huge pages for the whole huge pages within [from, from + bytes) of writable memory, best
// before any of it is made present; only a hint, and nothing where the system has none.
void PagesOfferHuge(void* from, size_t bytes);
