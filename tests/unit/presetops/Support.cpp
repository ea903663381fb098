// The platform tests' message-loop and processor helpers, built into this executable too.
#include "tests/unit/platform/TestSupport.cpp"
