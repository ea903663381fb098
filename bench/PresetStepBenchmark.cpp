#include "bench/PresetFixture.h"
#include "bench/RunBenchmarks.h"
#include "bench/TemporaryHome.h"
#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

// One press of the top bar's next or previous arrow with 10,000 user presets:
// finding the neighbour in browsing order and loading it (no audio runs, so the
// load happens at once). The folder stays unchanged between presses.
namespace
{
constexpr int userPresetCount = 10000;

VamorProcessor& processor()
{
    static VamorProcessor p;
    return p;
}

void presetStep (benchmark::State& state)
{
    auto& platform = *processor().platform;
    const int delta = (int) state.range (0);
    platform.step (delta); // the first listing reads every file; not measured
    for (auto _ : state)
        platform.step (delta);
    state.counters["steps_per_s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK (presetStep)->Arg (1)->Arg (-1)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace

int main (int argc, char** argv)
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    benchfixture::writeUserPresets (userPresetCount);
    // A library collected earlier, not one being written to now.
    corvane::userPresetsFolder().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1));

    return vamor::bench::runBenchmarks (argc, argv);
}
