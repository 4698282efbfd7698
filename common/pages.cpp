// Page allocation on each system: VirtualAlloc on Windows, mmap elsewhere; the one place that knows.
#include "common/pages.h"

#include <cstdint>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The whole units of `unit` bytes (a power of two) within [from, from + bytes), or an empty range.
bool whole_units(void* from, size_t bytes, uintptr_t unit, uintptr_t& first, uintptr_t& last)
{
    first = (uintptr_t(from) + unit - 1) & ~(unit - 1);
    last = (uintptr_t(from) + bytes) & ~(unit - 1);
    return last > first;
}

#ifndef _WIN32
uintptr_t page_size()
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}
#endif

} // namespace

void* PagesMap(size_t bytes)
{
#ifdef _WIN32
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#endif
}

void PagesUnmap(void* pages, size_t bytes)
{
#ifdef _WIN32
    (void)bytes;
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    munmap(pages, bytes);
#endif
}

void PagesDiscard(void* from, size_t bytes)
{
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    uintptr_t first, last;
    if (whole_units(from, bytes, uintptr_t(info.dwPageSize), first, last))
        VirtualFree(reinterpret_cast<void*>(first), last - first, MEM_DECOMMIT);
#else
    uintptr_t first, last;
    if (whole_units(from, bytes, page_size(), first, last))
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#endif
}
