// How long the plug-in window takes to open at 200 % in a fresh process, from
// createEditor to the end of its first complete paint, split into decoding
// the panel images, constructing the editor and painting it. Each run is a
// process of its own (caches and fonts start cold, as in a host loading the
// plug-in); the median of the runs is printed. Run by hand under Xvfb:
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/vamor_editor_open [runs] [--in-turn]
// --in-turn decodes the images one after the other instead, for comparison.
// The first paint is also given as CPU time, which leaves out the waits for
// the X server.
//
// Decoding is timed on its own first, with the same call and the same file
// list the editor's constructor uses; the constructor then finds the images
// decoded, so its time is the rest of the construction.
#include "core/VamorProcessor.h"
#include "editor/VamorEditor.h"
#include "resources/PanelImages.h"
#include "bench/TemporaryHome.h"
#include "bench/WindowPaintProbe.h"
#include "tests/support/gui/XServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
using vamor::bench::nowMs;
using vamor::bench::ProbedWindow;

double cpuMs()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto ms = [] (timeval t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec * 0.001; };
    return ms (usage.ru_utime) + ms (usage.ru_stime);
}

int measureOnce (bool inTurn)
{
    if (! vamor::test::gui::x11::prepareServer())
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    VamorProcessor processor;
    processor.platform->setUiScale (2.0f);

    juce::StringArray images;
    {
        corvane::ui::VamorPanel panel (processor, nullptr);
        images = panel.imagesForPaint (true);
    }

    const auto t0 = nowMs();
    if (inTurn)
        for (const auto& image : images)
            decodeIntoCache ({ image });
    else
        decodeIntoCache (images);
    const auto t1 = nowMs();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto t2 = nowMs();
    const auto cpu2 = cpuMs();

    ProbedWindow window (*editor);
    const auto& probe = window.probe;

    while (probe.firstCompleteAt == 0.0 && nowMs() < t2 + 10000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    const auto paintCpu = cpuMs() - cpu2;

    if (probe.firstCompleteAt == 0.0 || editor->getWidth() != 1920)
    {
        std::fprintf (stderr, "no complete paint at 200 %% (width %d)\n", editor->getWidth());
        return 1;
    }

    std::printf ("%.2f %.2f %.2f %.2f\n", t1 - t0, t2 - t1, probe.firstCompleteAt - t2, paintCpu);
    return 0;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto inTurn = args.contains ("--in-turn");
    if (args.contains ("--once"))
        return measureOnce (inTurn);

    // The runs share a HOME of their own, so no run starts an update check.
    TemporaryHome home;
    home.writeWindowSettings();

    const auto runs = args.isEmpty() || args[0].startsWith ("--") ? 5 : juce::jmax (1, args[0].getIntValue());
    std::vector<double> decode, construct, paint, paintCpu, total;

    for (int i = 0; i < runs; ++i)
    {
        juce::ChildProcess child;
        juce::StringArray command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), "--once" };
        if (inTurn)
            command.add ("--in-turn");
        if (! child.start (command))
            return 1;

        const auto out = child.readAllProcessOutput();
        const auto parts = juce::StringArray::fromTokens (out.trim(), " ", {});
        if (child.getExitCode() != 0 || parts.size() != 4)
        {
            std::fprintf (stderr, "run %d failed: %s\n", i + 1, out.toRawUTF8());
            return 1;
        }

        decode.push_back (parts[0].getDoubleValue());
        construct.push_back (parts[1].getDoubleValue());
        paint.push_back (parts[2].getDoubleValue());
        paintCpu.push_back (parts[3].getDoubleValue());
        total.push_back (decode.back() + construct.back() + paint.back());
        std::printf ("run %d: decoding %.1f ms, construction %.1f ms, first paint %.1f ms (CPU %.1f ms), total %.1f ms\n",
                     i + 1, decode.back(), construct.back(), paint.back(), paintCpu.back(), total.back());
    }

    std::printf ("median of %d%s: decoding %.1f ms, construction %.1f ms, first paint %.1f ms (CPU %.1f ms), total %.1f ms (goal 150 ms)\n",
                 runs, inTurn ? ", decoded in turn" : "", median (decode), median (construct), median (paint),
                 median (paintCpu), median (total));
    return 0;
}
