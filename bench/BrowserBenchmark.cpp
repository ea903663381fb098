#include "bench/PresetFixture.h"
#include "bench/RunBenchmarks.h"
#include "bench/TemporaryHome.h"
#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"
#include "core/presets/UserPresetCache.h"
#include "editor/PresetCallbacks.h"
#include "kit/graphics/AccentColour.h"
#include "kit/graphics/Palette.h"
#include "kit/presets/PresetBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

// The preset browser with 2,000 user presets and the factory set: listing the
// folder (cold and unchanged), and how many preset files each step opens.
// Runs in its own temporary HOME; run it under xvfb-run.
namespace
{
constexpr int userPresetCount = 2000;

struct Session
{
    VamorProcessor processor;
    kest::PresetBrowser::Callbacks callbacks = corvane::ui::presetCallbacks (processor);
    int reads = 0;

    Session()
    {
        corvane::UserPresetCache::shared().setReader ([this] (const corvane::UserPresetPath& f)
        {
            ++reads;
            return corvane::readPresetFile (f);
        });
    }
};

Session& session()
{
    static Session s;
    return s;
}

void reportReads (benchmark::State& state, int reads)
{
    state.counters["files_read_per_step"] = benchmark::Counter ((double) reads / (double) state.iterations());
}

// Every file read: the first opening of the browser in a process.
void browserFirstListing (benchmark::State& state)
{
    auto& s = session();
    s.reads = 0;
    size_t count = 0;
    for (auto _ : state)
    {
        corvane::UserPresetCache::shared().clear();
        count = s.callbacks.items().size();
    }
    state.counters["items"] = (double) count;
    reportReads (state, s.reads);
}

// The refresh after a change message, with nothing changed on disk.
void browserRefreshUnchanged (benchmark::State& state)
{
    auto& s = session();
    s.callbacks.items();
    s.reads = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (s.callbacks.items());
    reportReads (state, s.reads);
}

// A rename from the browser, then the refresh it causes.
void browserRenameThenRefresh (benchmark::State& state)
{
    auto& s = session();
    auto items = s.callbacks.items();
    const auto& last = items.back();
    auto item = last;
    s.reads = 0;
    int n = 0;
    for (auto _ : state)
    {
        const auto renamed = s.callbacks.rename (item, last.name + (++n % 2 == 1 ? " b" : ""));
        if (renamed.isEmpty())
            state.SkipWithError ("rename failed");
        item.name = renamed;
        benchmark::DoNotOptimize (s.callbacks.items());
    }
    reportReads (state, s.reads);
}

// A preset saved by another instance: the refresh reads that file alone.
void browserRefreshAfterOutsideSave (benchmark::State& state)
{
    auto& s = session();
    s.callbacks.items();
    const auto file = corvane::listUserPresets()[1000];
    auto record = *corvane::readPresetFile (file);
    s.reads = 0;
    int n = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        record.meta.description = "Saved again " + juce::String (++n);
        corvane::writePresetFile (file, record);
        state.ResumeTiming();
        benchmark::DoNotOptimize (s.callbacks.items());
    }
    reportReads (state, s.reads);
}

// The browser's own refresh after a change message: the items as above, plus
// its search fields and chips.
void browserComponentRefresh (benchmark::State& state)
{
    auto& s = session();
    kest::PresetBrowser browser (s.callbacks);
    browser.setBounds (0, 0, 1560, 560);
    s.reads = 0;
    for (auto _ : state)
        browser.refresh();
    reportReads (state, s.reads);
}

// One search keystroke: the text changes by one character, then the whole
// browser is painted at the editor's scale for it (0.5857143 x the UI scale).
void browserSearchKeystroke (benchmark::State& state)
{
    auto& s = session();
    kest::PresetBrowser browser (s.callbacks);
    browser.setBounds (0, 0, 1560, 560);

    const float scale = 0.5857143f * (float) state.range (0) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1560.0f * scale), juce::roundToInt (560.0f * scale), true);
    const juce::String typed ("#drums kick");
    int n = 0;
    for (auto _ : state)
    {
        browser.getSearchBox().setText (typed.substring (0, n++ % (typed.length() + 1)), false);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        browser.paintEntireComponent (g, true);
    }
}

BENCHMARK (browserFirstListing)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (browserRefreshUnchanged)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (browserRenameThenRefresh)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (browserRefreshAfterOutsideSave)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (browserComponentRefresh)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (browserSearchKeystroke)->Unit (benchmark::kMillisecond)->Arg (100)->Arg (200)->MinTime (2.0);
} // namespace

int main (int argc, char** argv)
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    kest::setAccentColour (kest::palette::brick);
    benchfixture::writeUserPresets (userPresetCount);

    return vamor::bench::runBenchmarks (argc, argv);
}
