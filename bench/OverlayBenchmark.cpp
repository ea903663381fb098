#include "bench/FastestRepetition.h"
#include "bench/OverlayPaint.h"
#include "bench/RunBenchmarks.h"
#include "bench/TemporaryHome.h"
#include "core/VamorProcessor.h"
#include "editor/OverlayGeometry.h"
#include "editor/VamorEditor.h"
#include "kit/glass/GlassOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>

// The glass overlay over the real editor's canvas at 100 % and 200 %: making
// it (the canvas snapshot and its blurred backdrop), opening each of the
// editor's overlays with its content, painting the browser's overlay in full
// and repainting one browser-row strip of it. Runs in its own temporary HOME
// (the update check off); run it under xvfb-run.
namespace
{
const juce::Point<int> browserCard { 1560, 560 };

struct Editor
{
    explicit Editor (float uiScale)
    {
        processor.platform->setUiScale (uiScale);
        editor.reset (dynamic_cast<VamorEditor*> (processor.createEditor()));
        editor->applyUiScale (uiScale, false);
    }

    VamorProcessor processor;
    std::unique_ptr<VamorEditor> editor;
};

float uiScaleOf (const benchmark::State& state) { return (float) state.range (0) / 100.0f; }

// The browser's overlay (no content) over the editor's canvas.
struct OverlayScene
{
    explicit OverlayScene (float uiScale)
        : editor (uiScale),
          overlay (editor.editor->getView(), nullptr, browserCard, [] {}),
          painter (overlay, uiScale, corvane::ui::overlayScale (browserCard))
    {
    }

    void paint (juce::Rectangle<int> clip) { painter.paint (clip); }
    juce::Rectangle<int> rowStrip() const { return painter.rowStrip(); }

    Editor editor;
    kest::GlassOverlay overlay;
    OverlayPaint painter;
};

// The canvas snapshot and its blurred backdrop, as opening any overlay makes them.
void overlayConstruction (benchmark::State& state)
{
    Editor e (uiScaleOf (state));
    auto& view = e.editor->getView();
    for (auto _ : state)
        benchmark::DoNotOptimize (kest::GlassOverlay (view, nullptr, browserCard, [] {}).getBackdrop());
}

// showPresetBrowser, showAbout or showQuickStart as a click calls it, content
// included (the browser's list, the about card's logos, the quick start's tiles),
// then the close.
void openEditorOverlay (benchmark::State& state)
{
    Editor e (1.0f);
    const auto kind = state.range (0);
    for (auto _ : state)
    {
        if (kind == 0)
            e.editor->showPresetBrowser (true);
        else if (kind == 1)
            e.editor->showAbout (true);
        else
            e.editor->showQuickStart (true);

        benchmark::DoNotOptimize (e.editor->getOverlay());
        state.PauseTiming();
        e.editor->showPresetBrowser (false);
        e.editor->showAbout (false);
        e.editor->showQuickStart (false);
        state.ResumeTiming();
    }
}

void overlayFullPaint (benchmark::State& state)
{
    OverlayScene scene (uiScaleOf (state));
    scene.paint (scene.overlay.getLocalBounds());
    for (auto _ : state)
        scene.paint (scene.overlay.getLocalBounds());
}

void overlayRowStripPaint (benchmark::State& state)
{
    OverlayScene scene (uiScaleOf (state));
    scene.paint (scene.overlay.getLocalBounds());
    for (auto _ : state)
        scene.paint (scene.rowStrip());
}
} // namespace

VAMOR_MS_BENCHMARK (overlayConstruction)->Arg (100)->Arg (200);
VAMOR_MS_BENCHMARK (openEditorOverlay)->ArgName ("browser0_about1_quickstart2")->Arg (0)->Arg (1)->Arg (2);
VAMOR_MS_BENCHMARK (overlayFullPaint)->Arg (100)->Arg (200);
VAMOR_MS_BENCHMARK (overlayRowStripPaint)->Arg (100)->Arg (200);

int main (int argc, char** argv)
{
    TemporaryHome home;
    home.writeWindowSettings();
    juce::ScopedJuceInitialiser_GUI juce;

    return vamor::bench::runBenchmarks (argc, argv);
}
