// How long the "Save preset" card takes to show over a real editor window: from
// the SAVE AS click (through the window's peer, as the X server delivers it)
// to the end of the first complete paint of the window with the card. At 100 %
// and 200 %; the first click of each window (cold) apart from the median and the
// slowest of the clicks after it. Run by hand under Xvfb:
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/vamor_saveas_time [clicks]
// Settings and presets go to a temporary HOME of its own.
#include "core/VamorProcessor.h"
#include "core/settings/SharedSettings.h"
#include "editor/VamorEditor.h"
#include "kit/presets/PresetMetaPlate.h"
#include "bench/Measures.h"
#include "bench/TemporaryHome.h"
#include "bench/WindowPaintProbe.h"
#include "tests/support/gui/XServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using vamor::bench::median;
using vamor::bench::nowMs;
using vamor::bench::ProbedWindow;
using vamor::bench::runUntil;

kest::PresetMetaPlate* plateOf (VamorEditor& editor)
{
    for (auto* child : editor.getView().getChildren())
        if (auto* plate = dynamic_cast<kest::PresetMetaPlate*> (child))
            return plate;
    return nullptr;
}

void clickThroughPeer (juce::Component& target)
{
    auto* peer = target.getPeer();
    const auto at = peer->globalToLocal (target.localPointToGlobal (target.getLocalBounds().toFloat().getCentre()));
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 1000; // never a double click
    const auto send = [&] (juce::ModifierKeys mods, juce::int64 t)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, t);
    };
    send ({}, time);
    send (juce::ModifierKeys::leftButtonModifier, time + 1);
    send ({}, time + 2);
}

bool measure (float scale, int clicks)
{
    VamorProcessor processor;
    processor.platform->setUiScale (scale);
    std::unique_ptr<VamorEditor> editor (dynamic_cast<VamorEditor*> (processor.createEditor()));

    ProbedWindow window (*editor);
    const auto& probe = window.probe;
    // A user clicks a second or so after the window showed.
    const auto shownAt = nowMs();
    if (! runUntil ([&] { return probe.lastCompleteAt > 0.0; }))
        return false;
    runUntil ([&] { return nowMs() > shownAt + 1000.0; });

    juce::Button* saveAs = nullptr;
    for (auto* child : editor->getTopBar().getChildren())
        if (auto* key = dynamic_cast<juce::Button*> (child); key != nullptr && key->getName() == "SAVE AS")
            saveAs = key;
    if (saveAs == nullptr)
        return false;

    std::vector<double> times;
    for (int i = 0; i <= clicks; ++i)
    {
        // Let the window settle between clicks: nothing left to paint.
        runUntil ([&] { return nowMs() > probe.lastCompleteAt + 100.0; });

        const auto clickedAt = nowMs();
        clickThroughPeer (*saveAs);
        if (plateOf (*editor) == nullptr || ! runUntil ([&] { return probe.lastCompleteAt > clickedAt; }))
            return false;
        times.push_back (probe.lastCompleteAt - clickedAt);

        plateOf (*editor)->close();
        if (! runUntil ([&] { return plateOf (*editor) == nullptr; }))
            return false;
    }

    const auto first = times.front();
    times.erase (times.begin());
    std::printf ("%3d %%: first click %.1f ms; then median %.1f ms, slowest %.1f ms over %d clicks (goal 100 ms)\n",
                 juce::roundToInt (scale * 100.0f), first, median (times), *std::max_element (times.begin(), times.end()),
                 (int) times.size());

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const auto clicks = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 20;

    // Its own HOME: the editor reads and writes the settings file.
    TemporaryHome home;
    home.writeWindowSettings();

    if (! vamor::test::gui::x11::prepareServer())
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        for (const auto scale : { 1.0f, 2.0f })
            if (! measure (scale, clicks))
            {
                std::fprintf (stderr, "no card painted at %d %%\n", juce::roundToInt (scale * 100.0f));
                result = 1;
            }
    }

    return result;
}
