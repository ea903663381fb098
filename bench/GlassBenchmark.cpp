#include "bench/FastestRepetition.h"
#include "bench/OverlayPaint.h"
#include "bench/RunBenchmarks.h"
#include "kit/glass/GlassBackdrop.h"
#include "kit/glass/GlassOverlay.h"
#include "kit/graphics/CachedDropShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>

// Cost of the glass overlay at the editor's 100 % and 200 %: making the blurred
// backdrop, painting the overlay (no content) in full, and repainting one
// 1560 x 40 strip of the card, as a browser row repaint does. The overlay holds
// the preset browser's 1560 x 560 card at the editor's overlay scale, over a
// 960 x 340 canvas, so the rendering transform is (UI scale x overlay scale).
namespace
{
constexpr float browserScale = 0.5857143f;
const juce::Point<int> canvas { 960, 340 };
const juce::Point<int> cardSize { 1560, 560 };

struct Canvas : juce::Component
{
    Canvas()
    {
        setSize (canvas.x, canvas.y);
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff172036));
        for (int i = 0; i < 24; ++i)
        {
            g.setColour (juce::Colour::fromHSV ((float) i / 24.0f, 0.5f, 0.7f, 1.0f));
            g.fillEllipse ((float) (i * 40), 60.0f + (float) (i % 3) * 70.0f, 36.0f, 36.0f);
        }
    }
};

juce::Image snapshot()
{
    Canvas parent;
    return parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);
}

struct OverlayScene
{
    explicit OverlayScene (float uiScale)
        : overlay (parent, nullptr, cardSize, [] {}),
          painter (overlay, uiScale, browserScale)
    {
    }

    void paint (juce::Rectangle<int> clip) { painter.paint (clip); }
    juce::Rectangle<int> rowStrip() const { return painter.rowStrip(); }

    Canvas parent;
    kest::GlassOverlay overlay;
    OverlayPaint painter;
};

float uiScaleOf (const benchmark::State& state) { return (float) state.range (0) / 100.0f; }

void glassBackdrop (benchmark::State& state)
{
    const auto image = snapshot(); // 960 x 340 at every UI scale
    for (auto _ : state)
        benchmark::DoNotOptimize (kest::makeGlassBackdrop (image));
}

// Snapshot of the canvas and the backdrop made from it, as opening an overlay does.
void overlayConstruction (benchmark::State& state)
{
    Canvas parent;
    for (auto _ : state)
        benchmark::DoNotOptimize (kest::GlassOverlay (parent, nullptr, cardSize, [] {}).getBackdrop());
}

void overlayFullPaint (benchmark::State& state)
{
    OverlayScene scene (uiScaleOf (state));
    scene.paint (scene.overlay.getLocalBounds()); // the first paint makes the shadow
    for (auto _ : state)
        scene.paint (scene.overlay.getLocalBounds());
}

// The first paint of a new overlay, shadow mask included.
void overlayFirstPaint (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<OverlayScene> (uiScaleOf (state));
        state.ResumeTiming();
        scene->paint (scene->overlay.getLocalBounds());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

void overlayRowStripPaint (benchmark::State& state)
{
    OverlayScene scene (uiScaleOf (state));
    scene.paint (scene.overlay.getLocalBounds());
    for (auto _ : state)
        scene.paint (scene.rowStrip());
}

// The card's shadow alone, kept versus the framework's blur on every call.
template <bool cached>
void cardShadow (benchmark::State& state, bool strip)
{
    OverlayScene scene (uiScaleOf (state));
    juce::Path path;
    path.addRoundedRectangle (scene.overlay.getCardBounds().toFloat(), 16.0f);
    const juce::DropShadow shadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 30, { 0, 8 });
    kest::CachedDropShadow kept (shadow);
    const auto clip = strip ? scene.rowStrip() : scene.overlay.getLocalBounds();

    for (auto _ : state)
    {
        juce::Graphics g (scene.painter.target);
        g.addTransform (scene.painter.transform);
        g.reduceClipRegion (clip);
        if constexpr (cached)
            kept.drawForPath (g, path);
        else
            shadow.drawForPath (g, path);
    }
}

void cardShadowKept (benchmark::State& state) { cardShadow<true> (state, false); }
void cardShadowFramework (benchmark::State& state) { cardShadow<false> (state, false); }
void cardShadowKeptStrip (benchmark::State& state) { cardShadow<true> (state, true); }
void cardShadowFrameworkStrip (benchmark::State& state) { cardShadow<false> (state, true); }
} // namespace

VAMOR_MS_BENCHMARK (glassBackdrop);
VAMOR_MS_BENCHMARK (overlayConstruction);
VAMOR_MS_BENCHMARK (overlayFullPaint)->Arg (100)->Arg (200);
VAMOR_MS_BENCHMARK (overlayFirstPaint)->Arg (100)->Arg (200);
VAMOR_MS_BENCHMARK (overlayRowStripPaint)->Arg (100)->Arg (200);
VAMOR_MS_BENCHMARK (cardShadowKept)->Arg (100)->Arg (200);
VAMOR_MS_BENCHMARK (cardShadowFramework)->Arg (100)->Arg (200);
VAMOR_MS_BENCHMARK (cardShadowKeptStrip)->Arg (100)->Arg (200);
VAMOR_MS_BENCHMARK (cardShadowFrameworkStrip)->Arg (100)->Arg (200);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return vamor::bench::runBenchmarks (argc, argv);
}
