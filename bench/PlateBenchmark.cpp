#include "kit/graphics/Palette.h"
#include "kit/presets/PresetMetaPlate.h"
#include "kit/presets/PresetMetaPlateBackdrop.h"
#include "resources/PanelImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

// The metadata plate over the editor's 960 x 340 canvas at 100 % and 200 %:
// from show() (half-scale snapshot, blur, the plate made and added) to the
// first full paint of the window's content, as the window draws it; the blur
// alone, the framework's 2-D kernel against the two-pass form; and a repaint
// of the whole plate, which every keystroke and hover change asks for, with
// the kept layer and without.
namespace
{
constexpr float editorScale = 1.0666667f;

// Paints what the editor's canvas shows below a card: a top bar over the panel art.
struct Canvas : juce::Component
{
    Canvas()
    {
        setOpaque (true);
        setSize (960, 340);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (kest::palette::ember950);
        g.drawImage (art, { 0.0f, 40.0f, 960.0f, 300.0f }, juce::RectanglePlacement::stretchToFit);
    }

    juce::Image art = filmStripImage ("bg", true, "jpg");
};

kest::PresetMetaPlate::Values values()
{
    return { "My preset", "Drums", juce::StringArray ("punchy", "drums", "parallel"), "Tight low end" };
}

kest::PresetMetaPlate::Options options()
{
    return { juce::StringArray ("User", "Drums", "Vocal", "Bass", "Guitar", "Keys / Synth", "Mix Bus", "Master"), {},
             juce::StringArray ("dirty", "drums", "glue", "smooth", "warm") };
}

float uiScaleOf (const benchmark::State& state) { return (float) state.range (0) / 100.0f; }

juce::Image windowImage (float uiScale)
{
    return { juce::Image::RGB, juce::roundToInt (960.0f * uiScale), juce::roundToInt (340.0f * uiScale), false,
             juce::SoftwareImageType() };
}

void paintWindow (juce::Image& target, Canvas& canvas, float uiScale)
{
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (uiScale));
    canvas.paintEntireComponent (g, false);
}

void plateShowToFirstPaint (benchmark::State& state)
{
    const auto uiScale = uiScaleOf (state);
    Canvas canvas;
    auto target = windowImage (uiScale);
    paintWindow (target, canvas, uiScale); // the art is decoded once, before

    for (auto _ : state)
    {
        auto* plate = kest::PresetMetaPlate::show (canvas, "Save preset", true, values(), options(), [] (const auto&) { return true; },
                                                   editorScale);
        paintWindow (target, canvas, uiScale);
        state.PauseTiming();
        delete plate;
        state.ResumeTiming();
    }
}

void plateRepaint (benchmark::State& state)
{
    const auto uiScale = uiScaleOf (state);
    Canvas canvas;
    auto target = windowImage (uiScale);
    auto* plate = kest::PresetMetaPlate::show (canvas, "Save preset", true, values(), options(), [] (const auto&) { return true; },
                                               editorScale);
    paintWindow (target, canvas, uiScale);

    for (auto _ : state)
    {
        // A repaint of the plate redraws the canvas under it too, as the window does.
        paintWindow (target, canvas, uiScale);
    }

    delete plate;
}

// The same repaint drawn step by step, without the kept layer: what every
// keystroke would cost otherwise.
void plateRepaintStepByStep (benchmark::State& state)
{
    const auto uiScale = uiScaleOf (state);
    Canvas canvas;
    auto target = windowImage (uiScale);
    auto* plate = kest::PresetMetaPlate::show (canvas, "Save preset", true, values(), options(), [] (const auto&) { return true; },
                                               editorScale);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (uiScale));
        canvas.paint (g);
        g.addTransform (plate->getTransform());
        plate->paintUncached (g);
    }

    delete plate;
}

juce::Image halfScaleSnapshot()
{
    Canvas canvas;
    return canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 0.5f);
}

void plateSnapshot (benchmark::State& state)
{
    Canvas canvas;
    for (auto _ : state)
        benchmark::DoNotOptimize (canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 0.5f));
}

void plateBlurKernel (benchmark::State& state)
{
    const auto image = halfScaleSnapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize (kest::blurForPlateWithKernel (image));
}

void plateBlurTwoPass (benchmark::State& state)
{
    const auto image = halfScaleSnapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize (kest::blurForPlate (image));
}
} // namespace

BENCHMARK (plateShowToFirstPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (plateRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (plateRepaintStepByStep)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (plateSnapshot)->Unit (benchmark::kMillisecond);
BENCHMARK (plateBlurKernel)->Unit (benchmark::kMillisecond);
BENCHMARK (plateBlurTwoPass)->Unit (benchmark::kMillisecond);
