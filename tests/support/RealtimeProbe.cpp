/*
 * Defines and exports the C allocation functions, operator new and delete, and the blocking
 * pthread and semaphore calls. Calls made on a thread flagged by ScopedAudioThread are counted by
 * kind and logged, with their call stack, into a fixed static array, then passed on. Allocation
 * calls reach glibc's __libc_ functions directly; lock calls find the next definition once through
 * dlsym. LoadedModule::find reads a loaded object's ELF symbol table, so logged frames can be
 * named with functionAt and demangle.
 */
#include "RealtimeProbe.h"

#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fstream>
#include <link.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>

// Default visibility keeps these definitions exported from the executable even in a build that
// hides symbols by default, so the dynamic linker can bind a plug-in's references to them.
#define RTPROBE_EXPORT __attribute__ ((visibility ("default")))

extern "C"
{
// The allocation wrappers call these glibc entry points directly rather than looking the real
// functions up, since a lookup through dlsym may itself allocate.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace rtprobe
{
namespace
{
thread_local bool audioThread = false;
thread_local bool insideProbe = false; // the probe's own calls are never recorded

constexpr int logSize = 1 << 15;
Event eventLog[logSize];
std::atomic<int> eventCount { 0 };
// One counter per Kind, indexed by its value; clear() leaves them alone.
std::atomic<int> kindCounts[4] {};

__attribute__ ((always_inline)) inline void record (Kind kind, const char* function, const void* object) noexcept
{
    if (! audioThread || insideProbe)
        return;
    // This is set before the stack walk, so any allocation or lock made by backtrace() passes
    // through unrecorded instead of recursing into here.
    insideProbe = true;
    kindCounts[(int) kind].fetch_add (1, std::memory_order_relaxed);
    // Each caller gets its own slot from the atomic counter, so threads recording at once never
    // share one. The counter keeps rising past logSize, which is how events() tells that the log
    // overflowed.
    const int index = eventCount.fetch_add (1);
    if (index < logSize)
    {
        auto& e = eventLog[index];
        e.kind = kind;
        e.function = function;
        e.object = object;
        e.numFrames = backtrace (e.frames, (int) std::size (e.frames));
    }
    insideProbe = false;
}

// The C library's own function behind one of ours, looked up once (with no
// static guard, which could itself lock).
template <typename Fn>
Fn next (std::atomic<void*>& slot, const char* name) noexcept
{
    void* f = slot.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // The previous value is restored rather than cleared, because this lookup can run while
        // record() is walking a stack. Clearing it would let that walk's later calls be recorded.
        const bool wasInside = insideProbe;
        insideProbe = true;
        f = dlsym (RTLD_NEXT, name);
        insideProbe = wasInside;
        slot.store (f, std::memory_order_release);
    }
    return reinterpret_cast<Fn> (f);
}
} // namespace

ScopedAudioThread::ScopedAudioThread() { audioThread = true; }
ScopedAudioThread::~ScopedAudioThread() { audioThread = false; }

void clear()
{
    // Only the index goes back to 0. Later events overwrite the log from its first slot, and the
    // per-kind counters keep their totals.
    eventCount = 0;
}

int count (Kind kind)
{
    return kindCounts[(int) kind].load();
}

bool events (std::vector<Event>& out)
{
    // The count is read once. With 40000 events recorded, the first 32768 are copied and the
    // result is false.
    const int n = eventCount.load();
    out.assign (eventLog, eventLog + std::min (n, logSize));
    return n <= logSize;
}

void warmUp()
{
    // The first backtrace() call loads its unwinder, which allocates. Doing it here, off the
    // flagged thread, keeps that cost out of later walks.
    void* frames[4];
    backtrace (frames, 4);
}

LoadedModule LoadedModule::find (const std::string& fileSuffix)
{
    LoadedModule module;
    struct Search
    {
        const std::string* suffix;
        LoadedModule* module;
        uintptr_t base = 0;
    } search { &fileSuffix, &module };

    // dl_iterate_phdr visits each loaded object in turn; the callback returns 1 at the first match
    // to stop, and 0 to go on.
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
                     {
                         auto& s = *static_cast<Search*> (data);
                         // The program itself is reported with an empty name. An empty suffix
                         // selects it, and its path becomes /proc/self/exe so its file can still
                         // be read.
                         const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
                         const bool wanted = s.suffix->empty()
                                                 ? name.empty()
                                                 : name.size() >= s.suffix->size()
                                                       && name.compare (name.size() - s.suffix->size(), s.suffix->size(), *s.suffix) == 0;
                         if (! wanted)
                             return 0;
                         s.module->path = name.empty() ? "/proc/self/exe" : name;
                         s.base = info->dlpi_addr;
                         // mapped spans the lowest to the highest PT_LOAD segment, offset by the
                         // load bias. For example, bias 0x7f0000000000 with segments at 0x0 (size
                         // 0x1000) and 0x3000 (size 0x500) gives [0x7f0000000000, 0x7f0000003500).
                         uintptr_t lo = UINTPTR_MAX, hi = 0;
                         for (int i = 0; i < info->dlpi_phnum; ++i)
                         {
                             const auto& ph = info->dlpi_phdr[i];
                             if (ph.p_type != PT_LOAD)
                                 continue;
                             lo = std::min (lo, (uintptr_t) (info->dlpi_addr + ph.p_vaddr));
                             hi = std::max (hi, (uintptr_t) (info->dlpi_addr + ph.p_vaddr + ph.p_memsz));
                         }
                         s.module->mapped = { lo, hi };
                         return 1;
                     },
                     &search);

    if (module.path.empty())
        return module;

    // Local functions are only in the file's static symbol table.
    std::ifstream file (module.path, std::ios::binary);
    // The whole file is read into memory. Headers and symbols are copied out with memcpy, because
    // a char buffer gives no alignment for the ELF structures.
    const std::vector<char> image ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    if (image.size() < sizeof (Elf64_Ehdr))
        return module;
    Elf64_Ehdr header;
    std::memcpy (&header, image.data(), sizeof (header));
    // Anything other than a 64-bit ELF file whose section table lies inside the file keeps the
    // path and range found above, but gets no functions.
    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shoff == 0 || header.e_shoff + (size_t) header.e_shnum * sizeof (Elf64_Shdr) > image.size())
        return module;

    std::vector<Elf64_Shdr> sections (header.e_shnum);
    std::memcpy (sections.data(), image.data() + header.e_shoff, sections.size() * sizeof (Elf64_Shdr));
    for (const auto& symtab : sections)
    {
        if (symtab.sh_type != SHT_SYMTAB || symtab.sh_link >= sections.size())
            continue;
        const auto& strtab = sections[symtab.sh_link];
        if (symtab.sh_offset + symtab.sh_size > image.size() || strtab.sh_offset + strtab.sh_size > image.size())
            continue;
        for (size_t offset = 0; offset + sizeof (Elf64_Sym) <= symtab.sh_size; offset += sizeof (Elf64_Sym))
        {
            Elf64_Sym symbol;
            std::memcpy (&symbol, image.data() + symtab.sh_offset + offset, sizeof (symbol));
            if (ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_name >= strtab.sh_size)
                continue;
            const char* name = image.data() + strtab.sh_offset + symbol.st_name;
            // st_value is relative to the load bias, so adding the bias gives the run-time
            // address; the bias is 0 for an object loaded where it was linked.
            const auto begin = search.base + symbol.st_value;
            // A symbol of size 0 gets a one-byte range so that its own address still matches.
            // strnlen stops the name at the end of the string table.
            module.functions.push_back ({ { begin, begin + std::max<uintptr_t> (symbol.st_size, 1) },
                                          std::string (name, strnlen (name, strtab.sh_size - symbol.st_name)) });
        }
    }
    std::sort (module.functions.begin(), module.functions.end(),
               [] (const Function& a, const Function& b) { return a.range.begin < b.range.begin; });
    return module;
}

const LoadedModule::Function* LoadedModule::functionAt (const void* address) const
{
    const auto a = (uintptr_t) address;
    // upper_bound gives the first function starting after the address, so the one before it is the
    // last that starts at or before it. For example, with [0x100, 0x120) and [0x200, 0x240),
    // address 0x130 steps back to the first range, which misses it, so the result is null.
    auto it = std::upper_bound (functions.begin(), functions.end(), a,
                                [] (uintptr_t x, const Function& f) { return x < f.range.begin; });
    if (it == functions.begin())
        return nullptr;
    --it;
    return it->range.contains (address) ? &*it : nullptr;
}

CodeRange LoadedModule::function (const std::string& mangledName) const
{
    for (const auto& f : functions)
        if (f.mangledName == mangledName)
            return f.range;
    return {};
}

std::string demangle (const std::string& mangledName)
{
    int status = 0;
    // The demangled text is allocated with malloc and handed back to free. On any failure status,
    // as for a name that is not mangled, the input comes back unchanged.
    char* text = abi::__cxa_demangle (mangledName.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && text != nullptr ? text : mangledName;
    std::free (text);
    return result;
}
} // namespace rtprobe

using rtprobe::Kind;
using rtprobe::record;

extern "C"
{
RTPROBE_EXPORT void* malloc (size_t n)
{
    // Each allocation entry records first, then passes the call to glibc's own function unchanged.
    record (Kind::allocation, "malloc", nullptr);
    return __libc_malloc (n);
}

RTPROBE_EXPORT void* calloc (size_t count, size_t n)
{
    record (Kind::allocation, "calloc", nullptr);
    return __libc_calloc (count, n);
}

RTPROBE_EXPORT void* realloc (void* p, size_t n)
{
    record (Kind::allocation, "realloc", nullptr);
    return __libc_realloc (p, n);
}

RTPROBE_EXPORT void free (void* p)
{
    // Freeing null releases nothing, so it is not recorded.
    if (p != nullptr)
        record (Kind::free, "free", nullptr);
    __libc_free (p);
}

RTPROBE_EXPORT void* memalign (size_t alignment, size_t n)
{
    record (Kind::allocation, "memalign", nullptr);
    return __libc_memalign (alignment, n);
}

RTPROBE_EXPORT void* aligned_alloc (size_t alignment, size_t n)
{
    record (Kind::allocation, "aligned_alloc", nullptr);
    return __libc_memalign (alignment, n);
}

RTPROBE_EXPORT int posix_memalign (void** out, size_t alignment, size_t n)
{
    record (Kind::allocation, "posix_memalign", nullptr);
    // The call is recorded even when rejected. An alignment of 24 fails, since 24 & 23 is 16, and
    // nothing is allocated; *out is written only on success.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, n);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

// Each expansion defines an exported function with its own cached slot. It looks up the next
// definition of the name, records the call with the given object, then forwards the arguments. A
// lock that succeeds at once, or a try that fails, is still recorded.
#define RTPROBE_FORWARD(result, name, kind, Params, args, Object)                    \
    static std::atomic<void*> real_##name { nullptr };                             \
    RTPROBE_EXPORT result name Params                                               \
    {                                                                               \
        const auto real = rtprobe::next<result (*) Params> (real_##name, #name);    \
        record (kind, #name, Object);                                               \
        return real args;                                                           \
    }

// Each line gives the return type, name, Kind, parameter list, argument list and the object
// recorded. The condition waits record the condition variable, not their mutex.
RTPROBE_FORWARD (int, pthread_mutex_lock, Kind::lock, (pthread_mutex_t* m), (m), m)
RTPROBE_FORWARD (int, pthread_mutex_trylock, Kind::lock, (pthread_mutex_t* m), (m), m)
RTPROBE_FORWARD (int, pthread_mutex_timedlock, Kind::lock, (pthread_mutex_t* m, const timespec* t), (m, t), m)
RTPROBE_FORWARD (int, pthread_mutex_unlock, Kind::unlock, (pthread_mutex_t* m), (m), m)
RTPROBE_FORWARD (int, pthread_rwlock_rdlock, Kind::lock, (pthread_rwlock_t* l), (l), l)
RTPROBE_FORWARD (int, pthread_rwlock_wrlock, Kind::lock, (pthread_rwlock_t* l), (l), l)
RTPROBE_FORWARD (int, pthread_rwlock_tryrdlock, Kind::lock, (pthread_rwlock_t* l), (l), l)
RTPROBE_FORWARD (int, pthread_rwlock_trywrlock, Kind::lock, (pthread_rwlock_t* l), (l), l)
RTPROBE_FORWARD (int, pthread_rwlock_timedrdlock, Kind::lock, (pthread_rwlock_t* l, const timespec* t), (l, t), l)
RTPROBE_FORWARD (int, pthread_rwlock_timedwrlock, Kind::lock, (pthread_rwlock_t* l, const timespec* t), (l, t), l)
RTPROBE_FORWARD (int, sem_wait, Kind::lock, (sem_t* s), (s), s)
RTPROBE_FORWARD (int, sem_trywait, Kind::lock, (sem_t* s), (s), s)
RTPROBE_FORWARD (int, sem_timedwait, Kind::lock, (sem_t* s, const timespec* t), (s, t), s)
RTPROBE_FORWARD (int, pthread_cond_wait, Kind::lock, (pthread_cond_t* c, pthread_mutex_t* m), (c, m), c)
RTPROBE_FORWARD (int, pthread_cond_timedwait, Kind::lock, (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t), (c, m, t), c)
} // extern "C"

// operator new and delete: the plug-in's own references bind here too.
namespace
{
__attribute__ ((always_inline)) inline void* allocate (size_t n, const char* function) noexcept
{
    record (Kind::allocation, function, nullptr);
    // A zero-byte request becomes one byte, so a zero-byte new still receives a real block.
    return __libc_malloc (n == 0 ? 1 : n);
}

__attribute__ ((always_inline)) inline void* allocateAligned (size_t n, std::align_val_t alignment, const char* function) noexcept
{
    record (Kind::allocation, function, nullptr);
    return __libc_memalign ((size_t) alignment, n == 0 ? 1 : n);
}

__attribute__ ((always_inline)) inline void release (void* p) noexcept
{
    if (p != nullptr)
        record (Kind::free, "operator delete", nullptr);
    __libc_free (p);
}
} // namespace

RTPROBE_EXPORT void* operator new (size_t n)
{
    if (auto* p = allocate (n, "operator new"))
        return p;
    // A null from glibc becomes bad_alloc in the throwing forms; the nothrow forms below return it
    // as is.
    throw std::bad_alloc();
}

RTPROBE_EXPORT void* operator new[] (size_t n)
{
    if (auto* p = allocate (n, "operator new[]"))
        return p;
    throw std::bad_alloc();
}

RTPROBE_EXPORT void* operator new (size_t n, const std::nothrow_t&) noexcept { return allocate (n, "operator new"); }
RTPROBE_EXPORT void* operator new[] (size_t n, const std::nothrow_t&) noexcept { return allocate (n, "operator new[]"); }

RTPROBE_EXPORT void* operator new (size_t n, std::align_val_t a)
{
    if (auto* p = allocateAligned (n, a, "operator new"))
        return p;
    throw std::bad_alloc();
}

RTPROBE_EXPORT void* operator new[] (size_t n, std::align_val_t a)
{
    if (auto* p = allocateAligned (n, a, "operator new[]"))
        return p;
    throw std::bad_alloc();
}

RTPROBE_EXPORT void* operator new (size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (n, a, "operator new");
}

RTPROBE_EXPORT void* operator new[] (size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (n, a, "operator new[]");
}

// Every delete form, sized or aligned, goes to one release, since glibc's free needs neither the
// size nor the alignment.
RTPROBE_EXPORT void operator delete (void* p) noexcept { release (p); }
RTPROBE_EXPORT void operator delete[] (void* p) noexcept { release (p); }
RTPROBE_EXPORT void operator delete (void* p, size_t) noexcept { release (p); }
RTPROBE_EXPORT void operator delete[] (void* p, size_t) noexcept { release (p); }
RTPROBE_EXPORT void operator delete (void* p, std::align_val_t) noexcept { release (p); }
RTPROBE_EXPORT void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
RTPROBE_EXPORT void operator delete (void* p, size_t, std::align_val_t) noexcept { release (p); }
RTPROBE_EXPORT void operator delete[] (void* p, size_t, std::align_val_t) noexcept { release (p); }
RTPROBE_EXPORT void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
RTPROBE_EXPORT void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
RTPROBE_EXPORT void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
RTPROBE_EXPORT void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
