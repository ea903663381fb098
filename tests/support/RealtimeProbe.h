#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sees every heap allocation and blocking synchronisation call that a flagged
// thread makes, including those made inside a dlopened plug-in: the test
// executable defines (and exports) malloc & co., operator new/delete and the
// pthread lock and semaphore waits, which the dynamic linker then binds the
// plug-in's references to.
namespace rtprobe
{
enum class Kind
{
    allocation, // malloc, calloc, realloc, aligned forms, operator new
    lock,       // mutex lock/trylock/timedlock, rwlock locks, sem waits, condition waits
    unlock,     // mutex unlock (kept to pair locks, never a fault by itself)
    free        // free, operator delete
};

struct Event
{
    Kind kind;
    const char* function;
    const void* object; // the mutex, rwlock or semaphore
    int numFrames;
    void* frames[24];   // the call stack, innermost first
};

// Marks the calling thread as an audio thread for its lifetime.
struct ScopedAudioThread
{
    ScopedAudioThread();
    ~ScopedAudioThread();
};

// Forgets the recorded events.
void clear();

// How many calls of a kind flagged threads have made since the program began
// (not reset by clear()).
int count (Kind kind);

// The events recorded on flagged threads since the last clear(); false when
// more happened than the log holds (the excess is counted, not kept).
bool events (std::vector<Event>& out);

// Makes sure the stack walker is loaded, so walking costs no allocation later.
void warmUp();

// Address range of code in the process.
struct CodeRange
{
    uintptr_t begin = 0, end = 0;
    bool contains (const void* p) const { return (uintptr_t) p >= begin && (uintptr_t) p < end; }
    bool empty() const { return end <= begin; }
};

// A shared object loaded into the process, with the functions of its symbol
// table (local ones included) for naming the code an event came from.
struct LoadedModule
{
    struct Function
    {
        CodeRange range;
        std::string mangledName;
    };

    std::string path;
    CodeRange mapped;
    std::vector<Function> functions; // sorted by address

    // The loaded object whose path ends with `fileSuffix` (the program itself
    // for an empty suffix); empty when none is.
    static LoadedModule find (const std::string& fileSuffix);

    const Function* functionAt (const void* address) const;
    CodeRange function (const std::string& mangledName) const;
};

std::string demangle (const std::string& mangledName);
} // namespace rtprobe
