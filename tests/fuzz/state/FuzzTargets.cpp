// One input per call: a host's state block (fuzz_state) or a preset file's text
// (fuzz_preset). Whatever the input, nothing may crash, hang or leave a value that
// is not finite, and a state that was taken must save and restore to the same bytes.

#include "tests/fuzz/state/FuzzTargets.h"

#include "core/VamorProcessor.h"
#include "core/presets/PresetFile.h"
#include "core/xml/UntrustedXml.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    VamorProcessor processor;
};

// Kept for the whole run and never torn down: the process ends inside the fuzzer.
Fixture& fixture()
{
    static auto* f = new Fixture();
    return *f;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

namespace vamorfuzz
{
void fuzzState (const uint8_t* data, size_t size)
{
    auto& processor = fixture().processor;
    auto& platform = *processor.platform;

    platform.restoreState (data, (int) juce::jmin (size, (size_t) 1 << 24));
    for (auto* p : processor.getParameters())
        check (std::isfinite (p->getValue()));

    juce::MemoryBlock first, second;
    platform.saveState (first);
    platform.restoreState (first.getData(), (int) first.getSize());
    platform.saveState (second);
    check (first == second);
}

void fuzzPreset (const uint8_t* data, size_t size)
{
    // The bytes take the preset file reader's own way to text.
    const auto text = corvane::untrustedText (data, (int) juce::jmin (size, (size_t) 1 << 20));
    if (! text.has_value())
        return;
    if (const auto record = corvane::readPresetText (*text, "fuzz"))
        for (const auto& v : record->values)
            check (std::isfinite ((double) v.value));
}
} // namespace vamorfuzz
