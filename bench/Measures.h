#pragma once

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// What the benchmarks read of their own process, and the median they print.
namespace vamor::bench
{
// The middle sample (the mean of the two middle ones for an even count); 0 for none.
inline double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

// CPU time in seconds: CLOCK_PROCESS_CPUTIME_ID for the whole process, every
// thread of it; CLOCK_THREAD_CPUTIME_ID for the calling thread alone. Other
// work on a shared machine counts in neither.
inline double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// The process's resident memory in bytes; 0 when it cannot be read. With
// trimmed, freed heap pages go back to the system first, so that only what is
// held counts.
inline double residentBytes (bool trimmed)
{
    if (trimmed)
        malloc_trim (0);

    long pages = 0, resident = 0;
    if (FILE* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}
} // namespace vamor::bench
