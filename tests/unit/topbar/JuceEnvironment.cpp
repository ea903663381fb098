#include "tests/support/JuceTestEnvironment.h"
