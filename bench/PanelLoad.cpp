// Measures what the panel costs the plug-in's process in a real window: the
// panel at 200 % on the desktop for 10 s per phase, printing the process's
// CPU time over wall time. Run by hand under Xvfb:
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/vamor_panel_load [seconds]
// Phases: settled without audio; meters moving as audio would move them; and,
// for comparison, both again with the whole panel repainted every 16 ms.
#include "editor/VamorPanel.h"
#include "core/VamorProcessor.h"
#include "bench/Measures.h"
#include "tests/support/gui/XServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
// Writes meter values as the audio thread does, a block every 10.7 ms.
class FakeAudio
{
public:
    explicit FakeAudio (MeterValues& m) : meters (m) {}
    ~FakeAudio() { stop(); }

    void start()
    {
        running = true;
        thread = std::thread ([this]
        {
            double t = 0.0;
            while (running)
            {
                t += 0.0107;
                meters.gainReductionDb = (float) (10.0 + 10.0 * std::sin (t * 2.0 * 3.14159 * 0.7));
                meters.channelPeakDb[0] = (float) (-15.0 + 14.0 * std::sin (t * 2.0 * 3.14159 * 1.3));
                meters.channelPeakDb[1] = (float) (-15.0 + 14.0 * std::sin (t * 2.0 * 3.14159 * 1.1));
                if (std::fmod (t, 3.0) < 0.011)
                    meters.clipUntilMs = juce::Time::getMillisecondCounterHiRes() + 1000.0;
                std::this_thread::sleep_for (std::chrono::microseconds (10700));
            }
        });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
        meters.gainReductionDb = 0.0f;
        meters.channelPeakDb[0] = -100.0f;
        meters.channelPeakDb[1] = -100.0f;
    }

private:
    MeterValues& meters;
    std::atomic<bool> running { false };
    std::thread thread;
};

// The whole panel every 16 ms, as a panel without damage tracking would repaint.
struct FullRepaints : juce::Timer
{
    explicit FullRepaints (juce::Component& c) : component (c) {}
    void timerCallback() override { component.repaint(); }
    juce::Component& component;
};

struct Holder : juce::Component
{
    Holder() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

} // namespace

namespace juce
{
// JUCE's own message-loop step on Linux: with false it sleeps until something
// arrives, as a host's event loop does (runDispatchLoopUntil polls every
// millisecond, which would cost more than the panel).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void run (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void measure (const char* name, double seconds)
{
    const auto wall0 = juce::Time::getMillisecondCounterHiRes();
    const auto cpu0 = vamor::bench::cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    run (seconds);
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wall0) * 0.001;
    const auto cpu = vamor::bench::cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    std::printf ("%-44s CPU %.3f s over %.2f s wall: %.2f %% of one core\n", name, cpu, wall, 100.0 * cpu / wall);
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? juce::jmax (1.0, std::atof (argv[1])) : 10.0;
    // A second argument picks one phase ("0", "a", "b", "a'", "b'"), for a profiler.
    const juce::String only = argc > 2 ? argv[2] : "";
    const auto wanted = [&only] (const char* phase) { return only.isEmpty() || only == phase; };

    if (! vamor::test::gui::x11::prepareServer())
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    {
        VamorProcessor processor;
        corvane::ui::VamorPanel panel (processor, nullptr);
        Holder holder;
        panel.setTransform (juce::AffineTransform::scale (2.0f));
        holder.addAndMakeVisible (panel);
        holder.setBounds (40, 40, 1920, 600);
        holder.addToDesktop (0);
        holder.setVisible (true);
        run (2.0); // mapped, painted, images decoded

        FakeAudio audio (processor.meters);
        FullRepaints full (holder);

        if (wanted ("0"))
        {
            panel.stopTimer();
            measure ("(0) window only, the panel's timer stopped", seconds);
            panel.startTimer (16);
        }
        if (wanted ("a"))
            measure ("(a) settled, no audio", seconds);
        if (wanted ("v"))
        {
            // For comparison: the same frames driven by the window's own
            // refresh callback instead of a timer of the panel's own.
            panel.stopTimer();
            juce::VBlankAttachment vblank (&panel, [&panel] { panel.advanceFrame (juce::Time::getMillisecondCounterHiRes() * 0.001); });
            measure ("(v) settled, frames on the window's refresh", seconds);
            panel.startTimer (16);
        }
        if (wanted ("b"))
        {
            audio.start();
            run (0.5);
            measure ("(b) meters moving", seconds);
            audio.stop();
            run (2.5);
        }

        full.startTimer (16);
        if (wanted ("a'"))
            measure ("(a') settled, whole panel every 16 ms", seconds);
        if (wanted ("b'"))
        {
            audio.start();
            measure ("(b') meters moving, whole panel every 16 ms", seconds);
            audio.stop();
        }
        full.stopTimer();

        holder.removeFromDesktop();
    }
    return 0;
}
