#include "bench/FastestRepetition.h"
#include "bench/RunBenchmarks.h"
#include "bench/TemporaryHome.h"
#include "core/settings/SettingsDocument.h"
#include "core/settings/SettingsStore.h"
#include "tests/support/ChineseNames.h"

#include <benchmark/benchmark.h>

// Reading the settings file: a favourites list of 100 to 4,000 names, 1,100 names
// in Cyrillic (each letter is a character reference), the slowest file that is
// still read (1,000 lines of 1,000 letters: at the bound of references times
// bytes), and a file of 100,000 names, which is refused unread. Each beside the framework's properties file
// reading the same file, for reference (it takes seconds on the largest). Also a
// read through the store after another instance changed the file, a change, and the
// check of a change against the file's bounds.
// Runs in its own temporary HOME.
namespace
{
juce::String favourites (int count, const juce::String& stem)
{
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
        lines.add ("U:" + stem + " " + juce::String (i));
    return lines.joinIntoString ("\n");
}

const juce::String latinName = "Kick Drum Bus Slam";
const juce::String cyrillicName = juce::String::fromUTF8 ("\xd0\x91\xd0\xb0\xd1\x80\xd0\xb0\xd0\xb1\xd0\xb0\xd0\xbd\xd1\x8b");

// Only the list asked for is made: the largest takes a while.
juce::String favouritesList (int which)
{
    switch (which)
    {
        case 0: return favourites (100, latinName);
        case 1: return favourites (1000, latinName);
        case 2: return favourites (4000, latinName);
        case 3: return favourites (1100, cyrillicName);
        case 4: return favourites (1000, juce::String::repeatedString ("x", 990));
        default: return favourites (100000, latinName);
    }
}

juce::MemoryBlock settingsFile (int which)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("settings.xml");
    {
        juce::PropertiesFile written (file, kest::settings::options());
        written.setValue ("favourites", favouritesList (which));
        written.setValue ("tooltips", true);
    }
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

const char* kindName (kest::settings::Document::Kind kind)
{
    return kind == kest::settings::Document::Kind::read ? "read" : kind == kest::settings::Document::Kind::refused ? "refused" : "damaged";
}

void readDocument (benchmark::State& state)
{
    const auto data = settingsFile ((int) state.range (0));
    auto kind = kest::settings::Document::Kind::read;
    for (auto _ : state)
    {
        auto d = kest::settings::readDocument (data.getData(), data.getSize());
        benchmark::DoNotOptimize (d);
        kind = d.kind;
    }
    state.SetLabel ((juce::String (kindName (kind)) + ", " + juce::String ((int) data.getSize() / 1024) + " kB").toStdString());
}

void frameworkPropertiesFile (benchmark::State& state)
{
    const auto data = settingsFile ((int) state.range (0));
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("framework.xml");
    file.replaceWithData (data.getData(), data.getSize());
    for (auto _ : state)
    {
        juce::PropertiesFile read (file, kest::settings::options());
        benchmark::DoNotOptimize (read.getAllProperties().size());
    }
}

// A read after another instance replaced the file (a file of 1,000 names), and one change.
void storeReadAfterAnotherInstanceWrote (benchmark::State& state)
{
    const auto data = settingsFile (1);
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("store.xml");
    kest::settings::SettingsStore store (file);
    for (auto _ : state)
    {
        state.PauseTiming();
        file.replaceWithData (data.getData(), data.getSize());
        state.ResumeTiming();
        benchmark::DoNotOptimize (store.getBoolValue ("tooltips", false));
    }
}

void storeChange (benchmark::State& state)
{
    const auto data = settingsFile (1);
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("store.xml");
    file.replaceWithData (data.getData(), data.getSize());
    kest::settings::SettingsStore store (file);
    bool on = false;
    for (auto _ : state)
    {
        on = ! on;
        store.update ([on] (juce::PropertySet& s) { s.setValue ("tooltips", on); });
    }
}

// The check that keeps a change from making the file too large, which runs with
// every change on the caller's thread: lists of 100, 1,000 and 4,000 names, and
// 2,000 names of 40 Chinese characters (about 250 kB as written).
void changeCheckedAgainstTheBounds (benchmark::State& state)
{
    juce::StringPairArray values (false);
    values.set ("favourites", state.range (0) < 3 ? favouritesList ((int) state.range (0)) : vamor::test::chineseFavourites (2000, 40));
    values.set ("tooltips", "1");

    bool fits = false;
    for (auto _ : state)
        benchmark::DoNotOptimize (fits = kest::settings::fitsInFile (values));
    state.SetLabel ((juce::String (fits ? "fits, " : "too large, ")
                     + juce::String ((int) values["favourites"].getNumBytesAsUTF8() / 1024) + " kB of names").toStdString());
}

void sizes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("latin100_1k_4k_cyrillic1100_bound_latin100k")->DenseRange (0, 5);
}
} // namespace

VAMOR_MS_BENCHMARK (readDocument)->Apply (sizes);
VAMOR_MS_BENCHMARK (frameworkPropertiesFile)->Apply (sizes)->Iterations (2);
VAMOR_MS_BENCHMARK (storeReadAfterAnotherInstanceWrote);
VAMOR_MS_BENCHMARK (storeChange);
VAMOR_MS_BENCHMARK (changeCheckedAgainstTheBounds)->ArgName ("latin100_1k_4k_chinese2000")->DenseRange (0, 3);

int main (int argc, char** argv)
{
    TemporaryHome home;
    return vamor::bench::runBenchmarks (argc, argv);
}
