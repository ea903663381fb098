#include "bench/RunBenchmarks.h"
#include "editor/VamorPanel.h"
#include "core/VamorProcessor.h"
#include "kit/topbar/TopBar.h"
#include "resources/PanelImageSets.h"

#include <benchmark/benchmark.h>

#include <memory>

// Painting cost of the panel and the top bar into a software image, as the
// window's renderer paints them: the scale is the display scale times the
// window size (0.75 to 2). "Full" paints everything; "meterFrame" paints with
// the clip a moving meter leaves (the 25 LED boxes), what a 16 ms frame with
// audio repaints. "StandIn" paints at 200 % while only the 1x images are
// decoded, as the first paint after a resize to 200 % does.
namespace
{
struct Ui
{
    juce::ScopedJuceInitialiser_GUI juce;
    VamorProcessor processor;
    corvane::ui::VamorPanel panel { processor, {} };
    kest::TopBar bar { "VAMOR" };

    Ui()
    {
        panel.stopTimer();
        // Meters and lamps in their busiest look: every LED drawn, bypass off.
        processor.meters.gainReductionDb = 12.0f;
        processor.meters.channelPeakDb[0] = -2.0f;
        processor.meters.channelPeakDb[1] = -2.0f;
        processor.meters.clipUntilMs = 1.0e15;
        double t = 10.0;
        for (int i = 0; i < 30; ++i)
            panel.advanceFrame (t += 1.0 / 60.0);
        bar.setSize (960, 40);
        bar.setBadge ("UPDATE");
    }
};

// Made on first use and destroyed before main returns, while the image cache
// and the other statics it uses still exist.
std::unique_ptr<Ui> uiInstance;

Ui& ui()
{
    if (uiInstance == nullptr)
        uiInstance = std::make_unique<Ui>();
    return *uiInstance;
}

juce::Image canvasFor (juce::Component& c, float scale)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                        juce::roundToInt ((float) c.getHeight() * scale), false, juce::SoftwareImageType());
}

void paintInto (juce::Image& image, juce::Component& c, float scale, const juce::RectangleList<int>* clip)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (clip != nullptr)
        g.reduceClipRegion (*clip);
    c.paintEntireComponent (g, false);
}

float scaleOf (const benchmark::State& state) { return (float) state.range (0) / 100.0f; }

// What the editor does before the first paint at a scale: its image set decoded.
void decodeImagesFor (float scale)
{
    const auto hiRes = scale > 1.01f;
    decodePanelImageSet (ui().panel.imagesForPaint (hiRes), hiRes);
}

// Runs first, before anything decoded the 2x set.
void panelStandIn (benchmark::State& state)
{
    auto& u = ui();
    decodeImagesFor (1.0f);
    auto image = canvasFor (u.panel, 2.0f);
    paintInto (image, u.panel, 2.0f, nullptr);
    if (! u.panel.isWaitingForImages())
        state.SkipWithError ("the 2x images were there already");

    for (auto _ : state)
        paintInto (image, u.panel, 2.0f, nullptr);
}

void panelFull (benchmark::State& state)
{
    auto& u = ui();
    decodeImagesFor (scaleOf (state));
    auto image = canvasFor (u.panel, scaleOf (state));
    paintInto (image, u.panel, scaleOf (state), nullptr);

    for (auto _ : state)
        paintInto (image, u.panel, scaleOf (state), nullptr);
}

void panelMeterFrame (benchmark::State& state)
{
    auto& u = ui();
    juce::RectangleList<int> ledBoxes;
    for (const auto& led : u.panel.getLeds())
        ledBoxes.addWithoutMerging (led.box);

    decodeImagesFor (scaleOf (state));
    auto image = canvasFor (u.panel, scaleOf (state));
    paintInto (image, u.panel, scaleOf (state), nullptr);

    for (auto _ : state)
        paintInto (image, u.panel, scaleOf (state), &ledBoxes);
}

// A bar that keeps its cached background between paints.
void topBarPaint (benchmark::State& state)
{
    auto& u = ui();
    auto image = canvasFor (u.bar, scaleOf (state));
    paintInto (image, u.bar, scaleOf (state), nullptr);

    for (auto _ : state)
        paintInto (image, u.bar, scaleOf (state), nullptr);
}

// A new bar every time: the gradient and the sheen rendered again, then one paint.
void topBarBackgroundRebuild (benchmark::State& state)
{
    auto& u = ui();
    auto image = canvasFor (u.bar, scaleOf (state));

    for (auto _ : state)
    {
        state.PauseTiming();
        auto bar = std::make_unique<kest::TopBar> ("VAMOR");
        bar->setSize (960, 40);
        state.ResumeTiming();
        paintInto (image, *bar, scaleOf (state), nullptr);
        state.PauseTiming();
        bar.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (panelStandIn)->Unit (benchmark::kMillisecond);
BENCHMARK (panelFull)->Arg (75)->Arg (100)->Arg (125)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (panelMeterFrame)->Arg (75)->Arg (100)->Arg (125)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (topBarPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (topBarBackgroundRebuild)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const auto result = vamor::bench::runBenchmarks (argc, argv);
    uiInstance.reset();
    return result;
}
