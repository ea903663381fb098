// How fast the plug-in window opens and how light it stays, each figure from
// fresh processes (caches and fonts start cold, as in a host that has just
// loaded the plug-in), the kinds of run interleaved so that a busy machine
// weighs on all of them alike; the medians are printed with the goals:
//   - open at 100 % and at 200 %: from createEditor to the end of the first
//     complete paint of the window, split into construction and first paint;
//   - memory: the growth of resident memory when an editor at 200 % takes the
//     place of an empty window of the same size, a second and a half later;
//   - stalls: the longest time the message thread keeps a posted message
//     waiting, (a) from the first paint of a 200 % open through the second
//     after it, and (b) when the host resizes a settled 100 % window to 200 %,
//     from the end of the host's resize call through the second after it (the
//     call itself, X server round trips, is printed apart);
//   - beside them, what the same windows cost with nothing of ours in them: an
//     empty window's first paint at both sizes, and its stall after the resize.
// Run by hand under Xvfb:
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/vamor_editor_open [runs]
#include "core/VamorProcessor.h"
#include "editor/VamorEditor.h"
#include "bench/Measures.h"
#include "bench/TemporaryHome.h"
#include "bench/WindowPaintProbe.h"
#include "tests/support/gui/XServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace
{
using vamor::bench::median;
using vamor::bench::nowMs;
using vamor::bench::ProbedWindow;
using vamor::bench::runUntil;

using vamor::bench::runFor;

// What is held, not what the heap kept after freeing.
double residentMiB()
{
    return vamor::bench::residentBytes (true) / (1024.0 * 1024.0);
}

// Posts a message to the message thread every millisecond or so from a thread
// of its own and keeps the longest wait until one ran: the longest time the
// message thread was busy with something else.
class StallProbe
{
public:
    StallProbe() : thread ([this] { run(); }) {}

    ~StallProbe()
    {
        running = false;
        thread.join();
    }

    // Forgets what was seen so far.
    void reset()
    {
        since = nowMs();
        longest = 0.0;
    }
    double longestMs() const { return longest; }

private:
    void run()
    {
        while (running)
        {
            auto delivered = std::make_shared<std::atomic<double>> (0.0);
            const auto posted = nowMs();
            juce::MessageManager::callAsync ([delivered] { *delivered = nowMs(); });

            while (running && *delivered == 0.0)
                std::this_thread::sleep_for (std::chrono::microseconds (100));

            // A wait that began before a reset counts from the reset on.
            if (const auto from = std::max (posted, since.load()); *delivered > from)
                longest = std::max (longest.load(), delivered->load() - from);

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::atomic<bool> running { true };
    std::atomic<double> longest { 0.0 }, since { 0.0 };
    std::thread thread;
};

// Stands for the editor in the measures of a window alone: opaque, one colour.
struct EmptyPanel : juce::Component
{
    EmptyPanel() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

struct Open
{
    double construction = 0.0, firstPaint = 0.0;
};

// Opens the editor at `scale` in a window and waits for its first complete paint.
bool open (VamorProcessor& processor, float scale, std::unique_ptr<juce::AudioProcessorEditor>& editor,
           std::unique_ptr<ProbedWindow>& window, Open& times)
{
    processor.platform->setUiScale (scale);
    const auto t0 = nowMs();
    editor.reset (processor.createEditor());
    const auto t1 = nowMs();
    window = std::make_unique<ProbedWindow> (*editor);

    if (! runUntil ([&] { return window->probe.firstCompleteAt != 0.0; }))
        return false;

    times = { t1 - t0, window->probe.firstCompleteAt - t1 };
    return editor->getWidth() == juce::roundToInt (960.0f * scale);
}

int measureOnce (const juce::String& kind)
{
    if (! vamor::test::gui::x11::prepareServer())
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    VamorProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<ProbedWindow> window;
    Open times;

    if (kind == "open100" || kind == "open200")
    {
        if (! open (processor, kind == "open100" ? 1.0f : 2.0f, editor, window, times))
            return 1;
        std::printf ("%.2f %.2f\n", times.construction, times.firstPaint);
    }
    else if (kind == "memory")
    {
        // The same window, empty, first: the growth is the editor's alone.
        juce::Component empty;
        empty.setSize (1920, 680);
        auto blank = std::make_unique<ProbedWindow> (empty);
        if (! runUntil ([&] { return blank->probe.firstCompleteAt != 0.0; }))
            return 1;
        runFor (500.0);
        const auto before = residentMiB();
        blank.reset();

        if (! open (processor, 2.0f, editor, window, times))
            return 1;
        runFor (1500.0);
        std::printf ("%.2f\n", residentMiB() - before);
    }
    else if (kind == "stallopen")
    {
        StallProbe probe;
        runFor (200.0);
        if (! open (processor, 2.0f, editor, window, times))
            return 1;
        probe.reset(); // the open itself is timed above
        runFor (1000.0);
        std::printf ("%.2f\n", probe.longestMs());
    }
    else if (kind == "empty100" || kind == "empty200")
    {
        // What a window of that size costs before anything of ours is in it.
        const auto scale = kind == "empty100" ? 1 : 2;
        EmptyPanel empty;
        empty.setSize (960 * scale, 340 * scale);
        const auto t0 = nowMs();
        window = std::make_unique<ProbedWindow> (empty);
        if (! runUntil ([&] { return window->probe.firstCompleteAt != 0.0; }))
            return 1;
        std::printf ("%.2f\n", window->probe.firstCompleteAt - t0);
        window.reset();
    }
    else if (kind == "emptyresize")
    {
        StallProbe probe;
        EmptyPanel empty;
        empty.setSize (960, 340);
        window = std::make_unique<ProbedWindow> (empty);
        if (! runUntil ([&] { return window->probe.firstCompleteAt != 0.0; }))
            return 1;
        runFor (1000.0);
        window->setSize (1920, 680);
        probe.reset();
        runFor (1000.0);
        std::printf ("%.2f\n", probe.longestMs());
        window.reset();
    }
    else if (kind == "stallresize")
    {
        StallProbe probe;
        if (! open (processor, 1.0f, editor, window, times))
            return 1;
        runFor (1000.0);

        // As a host does when its user picks 200 %. The call itself is mostly
        // the X server's and the framework's (it takes as long for an empty
        // window); what the editor does then is measured after it.
        const auto before = nowMs();
        window->setSize (1920, 680);
        const auto resizeCall = nowMs() - before;
        probe.reset();

        runFor (1000.0);
        if (editor->getWidth() != 1920)
            return 1;
        std::printf ("%.2f %.2f\n", probe.longestMs(), resizeCall);
    }
    else
    {
        return 1;
    }

    return 0;
}

juce::StringArray runChild (const juce::String& kind)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                           "--once", kind }))
        return {};

    const auto out = child.readAllProcessOutput();
    if (child.getExitCode() != 0)
    {
        std::fprintf (stderr, "%s failed: %s\n", kind.toRawUTF8(), out.toRawUTF8());
        return {};
    }
    return juce::StringArray::fromTokens (out.trim(), " ", {});
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args[0] == "--once")
        return measureOnce (args[1]);

    // The runs share a HOME of their own, so no run starts an update check.
    TemporaryHome home;
    home.writeWindowSettings();

    const auto runs = args.isEmpty() ? 5 : juce::jmax (1, args[0].getIntValue());
    const char* const kinds[] = { "open100", "open200", "memory", "stallopen", "stallresize", "empty100", "empty200", "emptyresize" };
    std::map<juce::String, std::vector<std::vector<double>>> results;

    for (int i = 0; i < runs; ++i)
    {
        for (const auto* kind : kinds)
        {
            const auto values = runChild (kind);
            if (values.isEmpty())
                return 1;
            auto& columns = results[kind];
            columns.resize ((size_t) values.size());
            for (int v = 0; v < values.size(); ++v)
                columns[(size_t) v].push_back (values[v].getDoubleValue());
        }

        const auto last = [&] (const char* kind, size_t column) { return results[kind][column].back(); };
        std::printf ("run %d: open 100 %% %.1f + %.1f ms, 200 %% %.1f + %.1f ms (empty windows %.1f, %.1f); memory +%.1f MiB; "
                     "stalls %.1f ms after an open, %.1f ms after a resize (empty window %.1f, the resize call %.1f)\n",
                     i + 1, last ("open100", 0), last ("open100", 1), last ("open200", 0), last ("open200", 1),
                     last ("empty100", 0), last ("empty200", 0), last ("memory", 0), last ("stallopen", 0),
                     last ("stallresize", 0), last ("emptyresize", 0), last ("stallresize", 1));
        std::fflush (stdout);
    }

    const auto med = [&] (const char* kind, size_t column) { return median (results[kind][column]); };
    std::vector<double> total100, total200, ratio;
    for (size_t i = 0; i < (size_t) runs; ++i)
    {
        total100.push_back (results["open100"][0][i] + results["open100"][1][i]);
        total200.push_back (results["open200"][0][i] + results["open200"][1][i]);
        ratio.push_back (total200.back() / total100.back());
    }

    std::printf ("median of %d runs:\n"
                 "  open at 100 %%:  %6.1f ms (construction %.1f, first paint %.1f)   goal <= 50 ms\n"
                 "  open at 200 %%:  %6.1f ms (construction %.1f, first paint %.1f)   goal <= 80 ms and <= 1.25 x the 100 %% open\n"
                 "  200 %% / 100 %%:  %6.2f\n"
                 "  (an empty window's first paint: %.1f ms at 960 x 340, %.1f ms at 1920 x 680)\n"
                 "  memory of an editor at 200 %% over an empty window: +%.1f MiB   goal <= +24 MiB\n"
                 "  longest message-thread stall, first paint of a 200 %% open + 1 s: %.1f ms   goal <= 16 ms\n"
                 "  longest message-thread stall, resize from 100 to 200 %% + 1 s:    %.1f ms   goal <= 16 ms\n"
                 "  (an empty window's after the same resize: %.1f ms; the host's resize call itself: %.1f ms)\n",
                 runs, median (total100), med ("open100", 0), med ("open100", 1), median (total200), med ("open200", 0),
                 med ("open200", 1), median (ratio), med ("empty100", 0), med ("empty200", 0), med ("memory", 0),
                 med ("stallopen", 0), med ("stallresize", 0), med ("emptyresize", 0), med ("stallresize", 1));
    return 0;
}
