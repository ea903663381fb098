/*
 * Makes fuzzState this program's libFuzzer entry point; every input runs once and returns 0.
 */
#include "tests/fuzz/state/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vamorfuzz::fuzzState (data, size);
    return 0;
}
