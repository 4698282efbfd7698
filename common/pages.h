// Whole pages straight from the system, for the model reader's scratch blocks.
#pragma once

#include <cstddef>

// `bytes` of zeroed, writable pages, or null when the system has none to give.
void* PagesMap(size_t bytes);
// Gives back pages that PagesMap returned, with the same size.
void PagesUnmap(void* pages, size_t bytes);
// Gives the whole pages within [from, from + bytes) of pages that PagesMap returned back to the
// system while the mapping stays; they must not be read again.
void PagesDiscard(void* from, size_t bytes);
