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
//     call itself, X server round trips, is printed apart).
// Run by hand under Xvfb:
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/vamor_editor_open [runs]
#include "core/VamorProcessor.h"
#include "editor/VamorEditor.h"
#include "bench/TemporaryHome.h"
#include "bench/WindowPaintProbe.h"
#include "tests/support/gui/XServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
using vamor::bench::nowMs;
using vamor::bench::ProbedWindow;
using vamor::bench::runUntil;

void runFor (double ms)
{
    const auto end = nowMs() + ms;
    while (nowMs() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

// Resident memory in MiB, after returning freed heap pages to the system so
// that only what is held counts.
double residentMiB()
{
    malloc_trim (0);
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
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

    // Forgets what was seen so far, also a message posted before and still waiting.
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

            if (*delivered > 0.0 && posted >= since)
                longest = std::max (longest.load(), delivered->load() - posted);

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::atomic<bool> running { true };
    std::atomic<double> longest { 0.0 }, since { 0.0 };
    std::thread thread;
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

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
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
    std::vector<double> build100, paint100, total100, build200, paint200, total200, ratio, memory, stallOpen, stallResize, resizeCall;

    for (int i = 0; i < runs; ++i)
    {
        const auto o100 = runChild ("open100");
        const auto o200 = runChild ("open200");
        const auto mem = runChild ("memory");
        const auto so = runChild ("stallopen");
        const auto sr = runChild ("stallresize");
        if (o100.size() != 2 || o200.size() != 2 || mem.size() != 1 || so.size() != 1 || sr.size() != 2)
            return 1;

        build100.push_back (o100[0].getDoubleValue());
        paint100.push_back (o100[1].getDoubleValue());
        total100.push_back (build100.back() + paint100.back());
        build200.push_back (o200[0].getDoubleValue());
        paint200.push_back (o200[1].getDoubleValue());
        total200.push_back (build200.back() + paint200.back());
        ratio.push_back (total200.back() / total100.back());
        memory.push_back (mem[0].getDoubleValue());
        stallOpen.push_back (so[0].getDoubleValue());
        stallResize.push_back (sr[0].getDoubleValue());
        resizeCall.push_back (sr[1].getDoubleValue());

        std::printf ("run %d: open 100 %% %.1f ms (construction %.1f, first paint %.1f); open 200 %% %.1f ms "
                     "(construction %.1f, first paint %.1f); memory at 200 %% +%.1f MiB; longest stall after "
                     "a 200 %% open %.1f ms, after a resize to 200 %% %.1f ms (the resize call %.1f ms)\n",
                     i + 1, total100.back(), build100.back(), paint100.back(), total200.back(), build200.back(),
                     paint200.back(), memory.back(), stallOpen.back(), stallResize.back(), resizeCall.back());
        std::fflush (stdout);
    }

    std::printf ("median of %d runs:\n"
                 "  open at 100 %%:  %6.1f ms (construction %.1f, first paint %.1f)   goal <= 50 ms\n"
                 "  open at 200 %%:  %6.1f ms (construction %.1f, first paint %.1f)   goal <= 80 ms and <= 1.25 x the 100 %% open\n"
                 "  200 %% / 100 %%:  %6.2f\n"
                 "  memory of an editor at 200 %% over an empty window: +%.1f MiB   goal <= +24 MiB\n"
                 "  longest message-thread stall, first paint of a 200 %% open + 1 s: %.1f ms   goal <= 16 ms\n"
                 "  longest message-thread stall, resize from 100 to 200 %% + 1 s:    %.1f ms   goal <= 16 ms\n"
                 "  (the host's resize call itself: %.1f ms)\n",
                 runs, median (total100), median (build100), median (paint100), median (total200), median (build200),
                 median (paint200), median (ratio), median (memory), median (stallOpen), median (stallResize),
                 median (resizeCall));
    return 0;
}
