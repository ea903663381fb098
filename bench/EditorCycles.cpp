// Opens and closes the plug-in window of a built module many times in a real
// window, as a host does, and prints how much the process's resident memory
// grew after the first cycle. Each module runs in a process of its own. Run by
// hand under Xvfb:
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/vamor_editor_cycles [cycles]
#include "bench/Measures.h"
#include "bench/TemporaryHome.h"
#include "bench/WindowPaintProbe.h"
#include "tests/host/clap/ClapTestHost.h"
#include "tests/host/clap/X11TestWindow.h"
#include "tests/support/gui/XServer.h"
#include "tools/render/PluginLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
using vamor::bench::nowMs;
using vamor::bench::runFor;

long residentKiB (bool trimmed = false)
{
    return (long) (vamor::bench::residentBytes (trimmed) / 1024.0);
}

struct Holder : juce::Component
{
    Holder() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// One cycle: the window opens, shows for a moment, closes; then the loop
// settles. Returns false when the editor did not open.
using Cycle = std::function<bool()>;

int runCycles (const char* name, int cycles, const Cycle& cycle)
{
    long afterFirst = 0;
    for (int i = 0; i < cycles; ++i)
    {
        if (! cycle())
        {
            std::fprintf (stderr, "%s: cycle %d did not open the window\n", name, i + 1);
            return 1;
        }
        if (i == 0)
            afterFirst = residentKiB();
    }

    const auto afterAll = residentKiB();
    const auto trimmed = residentKiB (true);
    std::printf ("%s: %d cycles, resident after the first %ld KiB, after the last %ld KiB: growth %ld KiB"
                 " (%ld KiB after returning free heap to the system; goal 1024 KiB)\n",
                 name, cycles, afterFirst, afterAll, afterAll - afterFirst, trimmed - afterFirst);
    return 0;
}

int vst3 (int cycles)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto instance = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), 48000.0, 256, error);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "cannot load the VST3 module: %s\n", error.toRawUTF8());
        return 1;
    }

    return runCycles ("VST3", cycles, [&]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        {
            Holder window;
            window.addAndMakeVisible (*editor);
            window.setBounds (40, 40, editor->getWidth(), editor->getHeight());
            window.addToDesktop (0);
            window.setVisible (true);
            runFor (60);
            window.removeChildComponent (editor.get());
            editor.reset();
            runFor (20);
        }
        runFor (20);
        return true;
    });
}

int clap (int cycles)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vamor::test::ClapModule module (VAMOR_CLAP_PATH);
    vamor::test::TestHost host;
    if (! module.isLoaded() || host.createPlugin (module) == nullptr)
    {
        std::fprintf (stderr, "cannot load the CLAP module\n");
        return 1;
    }

    const auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    const auto pump = [&host] (double ms)
    {
        const auto end = nowMs() + ms;
        while (nowMs() < end)
        {
            host.pump();
            juce::Thread::sleep (2);
        }
    };

    vamor::test::X11TestWindow parent (2000, 800);
    const auto result = runCycles ("CLAP", cycles, [&]
    {
        if (! gui->create (host.plugin(), CLAP_WINDOW_API_X11, false))
            return false;
        clap_window_t window { CLAP_WINDOW_API_X11, {} };
        window.x11 = parent.getWindow();
        const auto shown = gui->set_parent (host.plugin(), &window) && gui->show (host.plugin());
        pump (60);
        gui->destroy (host.plugin());
        pump (40);
        return shown;
    });

    host.destroyPlugin();
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (! vamor::test::gui::x11::prepareServer())
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }

    const auto cycles = args.isEmpty() || args[0].startsWith ("--") ? 100 : juce::jmax (2, args[0].getIntValue());
    if (args.contains ("--vst3"))
        return vst3 (cycles);
    if (args.contains ("--clap"))
        return clap (cycles);

    // Each module in a fresh process, both in a HOME of their own, so no
    // window starts an update check.
    TemporaryHome home;
    home.writeWindowSettings();
    int failures = 0;
    for (const auto* format : { "--vst3", "--clap" })
    {
        juce::ChildProcess child;
        child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                         juce::String (cycles), format });
        std::printf ("%s", child.readAllProcessOutput().toRawUTF8());
        failures += child.getExitCode() != 0 ? 1 : 0;
    }
    return failures;
}
