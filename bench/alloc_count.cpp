// Allocation counter: the malloc family and operator new are defined here and forward to glibc's
// own entry points, so every allocation of the process (libstdc++, GLFW, Mesa) passes one counter.
#include "alloc_count.h"

#ifndef YARDLOOP_NO_ALLOC_HOOK

#include <link.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>

extern "C" {
// Forwarding goes to these names because a call to plain malloc or free from here would land in
// the definitions below and recurse.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* p);
}

namespace {

// Constant initialisation matters for this flag and the counters: malloc can run before dynamic
// initialisers do, and must then find counting off.
std::atomic<bool> counting{false};
std::atomic<std::uint64_t> all_count{0};
std::atomic<std::uint64_t> owner_count{0};
std::atomic<std::uint64_t> own_code_count{0};
// Each thread starts with false; alloc_count_start sets it in the thread that calls it, so note
// can tell that thread apart without comparing ids.
thread_local bool is_owner = false;

// The executable's code segments, where a caller counts as the program's own code.
const int max_segments = 8;
// Half-open address ranges [seg_lo, seg_hi), valid for indexes below segments. While segments is
// -1 the executable has not been looked up yet.
std::uintptr_t seg_lo[max_segments], seg_hi[max_segments];
int segments = -1;

int find_own_code(dl_phdr_info* info, size_t, void*)
{
    // The first object listed is the executable itself.
    segments = 0;
    for (int i = 0; i < info->dlpi_phnum && segments < max_segments; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X)) {
            // Program headers hold addresses relative to the load base. With base 0x5000, p_vaddr
            // 0x1000 and p_memsz 0x200, the range is 0x6000 up to but not including 0x6200.
            seg_lo[segments] = info->dlpi_addr + ph.p_vaddr;
            seg_hi[segments] = seg_lo[segments] + ph.p_memsz;
            ++segments;
        }
    }
    // A non-zero result ends dl_iterate_phdr after this first object, so the shared libraries'
    // segments never replace the executable's.
    return 1;
}

bool in_own_code(const void* caller)
{
    std::uintptr_t a = reinterpret_cast<std::uintptr_t>(caller);
    for (int i = 0; i < segments; ++i)
        if (a >= seg_lo[i] && a < seg_hi[i])
            return true;
    return false;
}

// One allocation requested from caller: counted only while counting is on.
inline void note(const void* caller)
{
    // Nearly every allocation of the process comes through here, so the idle path is one relaxed
    // load.
    if (!counting.load(std::memory_order_relaxed))
        return;
    all_count.fetch_add(1, std::memory_order_relaxed);
    if (is_owner)
        owner_count.fetch_add(1, std::memory_order_relaxed);
    // The three counts overlap: one request by the starting thread from the executable's code
    // raises all of them.
    if (in_own_code(caller))
        own_code_count.fetch_add(1, std::memory_order_relaxed);
}

// The caller's address is a parameter because a return address taken in here could point into
// operator new instead of the code that asked. Size 0 becomes 1, since operator new may not answer
// a zero-size request with null.
void* new_block(size_t size, const void* caller)
{
    note(caller);
    return __libc_malloc(size ? size : 1);
}

void* new_aligned(size_t size, std::align_val_t alignment, const void* caller)
{
    note(caller);
    return __libc_memalign(static_cast<size_t>(alignment), size ? size : 1);
}

} // namespace

// The C allocator.
extern "C" {

void* malloc(size_t size)
{
    note(__builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    note(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    // Counted as one request whether the block grows in place, moves or shrinks.
    note(__builtin_return_address(0));
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
    note(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    note(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    // glibc's checks: a power of two that is a multiple of the pointer size.
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    // Noted only after the alignment check, so a rejected call counts nothing, while one that runs
    // out of memory is still counted.
    note(__builtin_return_address(0));
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size)
{
    note(__builtin_return_address(0));
    return __libc_valloc(size);
}

void* pvalloc(size_t size)
{
    note(__builtin_return_address(0));
    return __libc_pvalloc(size);
}

void free(void* p)
{
    // Releases are not counted; the counters tell requests made, not blocks still live.
    __libc_free(p);
}

} // extern "C"

// The C++ allocator, so its callers are seen rather than libstdc++'s call to malloc.
void* operator new(size_t size)
{
    // Going through new_block to __libc_malloc bypasses the malloc above, so one new expression is
    // counted once.
    void* p = new_block(size, __builtin_return_address(0));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* operator new[](size_t size)
{
    void* p = new_block(size, __builtin_return_address(0));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Null is passed on to the caller here, where the throwing forms turn it into bad_alloc.
    return new_block(size, __builtin_return_address(0));
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return new_block(size, __builtin_return_address(0));
}

void* operator new(size_t size, std::align_val_t alignment)
{
    void* p = new_aligned(size, alignment, __builtin_return_address(0));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    void* p = new_aligned(size, alignment, __builtin_return_address(0));
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept
{
    // Blocks from __libc_malloc and __libc_memalign are both released by __libc_free, so every
    // delete form can ignore its size and alignment arguments.
    __libc_free(p);
}

void operator delete[](void* p) noexcept
{
    __libc_free(p);
}

void operator delete(void* p, size_t) noexcept
{
    __libc_free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    __libc_free(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}

void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}

bool alloc_count_available()
{
    return true;
}

void alloc_count_start()
{
    // The lookup runs once per process and before counting goes on, so note finds the ranges
    // filled and the walk itself adds nothing.
    if (segments < 0)
        dl_iterate_phdr(find_own_code, nullptr);
    is_owner = true;
    all_count.store(0);
    owner_count.store(0);
    own_code_count.store(0);
    // Switched on last, after the zeroing, which would otherwise wipe out requests already
    // counted.
    counting.store(true);
}

AllocCounts alloc_count_stop()
{
    // Switched off before the counters are read, so allocations made later by the caller, such as
    // for printing the result, stay out.
    counting.store(false);
    return {all_count.load(), owner_count.load(), own_code_count.load()};
}

#else

bool alloc_count_available()
{
    // Lets a caller tell the zeros returned below from a measured count of zero.
    return false;
}

void alloc_count_start() {}

AllocCounts alloc_count_stop()
{
    return {0, 0, 0};
}

#endif
