// A host may unload the module and then exit. Whatever the module registers for
// the process's exit must not outlive it: a handler registered with atexit from
// inside the module belongs to the process under some runtimes (a sanitizer's),
// which then calls into unmapped code. The module's clean-up goes with its own
// statics instead. The exit registrations of the whole process are watched here:
// atexit hands the runtime a function and no object, a static's destructor an object.

#include "tests/support/gui/GuiHarness.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <dlfcn.h>

namespace
{
std::atomic<int> moduleExitFunctions { 0 };

bool isInTheModule (void* address)
{
    Dl_info info {};
    return address != nullptr && ::dladdr (address, &info) != 0 && info.dli_fname != nullptr
        && std::strstr (info.dli_fname, "VAMOR.so") != nullptr;
}
} // namespace

// Visible to the module, whatever the program's default symbol visibility.
extern "C" __attribute__ ((visibility ("default"))) int __cxa_atexit (void (*function) (void*), void* object, void* dso)
{
    using Register = int (*) (void (*) (void*), void*, void*);
    static const auto next = reinterpret_cast<Register> (::dlsym (RTLD_NEXT, "__cxa_atexit"));

    if (object == nullptr && isInTheModule (reinterpret_cast<void*> (function)))
        ++moduleExitFunctions;
    return next (function, object, dso);
}

TEST (ModuleExit, TheModuleRegistersNothingForTheProcessExit)
{
    {
        juce::String error;
        auto plugin = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;

        // The window reads and writes the settings (its first opening is noted there).
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        vamor::test::gui::TestWindow window (*editor);
        ASSERT_TRUE (window.isReady());
        ASSERT_TRUE (vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, [&]
        {
            return vamor::test::gui::pixelAt (vamor::test::gui::capture (*editor), { 480, 170 }) != juce::Colours::black;
        }));
    }
    EXPECT_EQ (moduleExitFunctions.load(), 0);
}
