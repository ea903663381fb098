#include "bench/PresetFixture.h"
#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"
#include "core/presets/UserPresetCache.h"
#include "editor/PresetCallbacks.h"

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
        corvane::UserPresetCache::shared().setReader ([this] (const juce::File& f)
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

BENCHMARK (browserFirstListing)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (browserRefreshUnchanged)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (browserRenameThenRefresh)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// A private HOME for the settings file, the presets and the trash.
struct TemporaryHome
{
    juce::File folder = juce::File::createTempFile ("vamor-bench-home");

    TemporaryHome()
    {
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome() { folder.deleteRecursively(); }
};
} // namespace

int main (int argc, char** argv)
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    benchfixture::writeUserPresets (userPresetCount);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
