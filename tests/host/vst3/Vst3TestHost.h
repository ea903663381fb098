#pragma once

// A VST3 host of the tests' own on the SDK's interfaces (JUCE's hosting keeps its
// component handler to itself): it loads the built module, drives one instance's
// component and controller from the thread that made it (the host's thread), runs
// blocks on an audio thread of its own, shows the editor in an X11 window with a
// run loop, and records every call the plug-in makes on its component handler
// together with the thread it came from.

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ftypes.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Steinberg
{
class IPlugView;
namespace Vst
{
class IEditController;
}
} // namespace Steinberg

namespace vst3host
{
// One call on the host's component handler.
struct HandlerCall
{
    enum class Kind
    {
        beginEdit,
        performEdit,
        endEdit,
        restartComponent,
        setDirty,
        requestOpenEditor,
        startGroupEdit,
        finishGroupEdit
    };

    Kind kind;
    Steinberg::Vst::ParamID id = 0;
    double value = 0.0;
    Steinberg::int32 flags = 0;
    bool fromHostThread = false;
    bool afterTerminate = false;
};

juce::String describe (const HandlerCall& call);

class Vst3TestHost
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockFrames = 256;

    // Loads the module and sets one instance up as hosts do; the calling thread is
    // the host's thread from then on. Fails the calling test when it cannot.
    Vst3TestHost();
    // Tears the instance down (terminate, then release), unless `terminate` did.
    ~Vst3TestHost();

    bool isReady() const noexcept { return controller != nullptr; }

    // The plug-in's number for one of our parameter IDs, and its program parameter.
    static Steinberg::Vst::ParamID idOf (const char* parameterId);
    Steinberg::Vst::ParamID programId() const noexcept { return programParameter; }
    int numPrograms() const noexcept { return programSteps + 1; }

    // The controller's value of a parameter (normalised).
    double valueOf (Steinberg::Vst::ParamID id) const;
    // A host program change: the controller's program parameter, as a host sets it.
    void selectProgram (int program);
    // The component's state, and a restore as hosts do it: component, then controller.
    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    // Real-time blocks of a 441 Hz tone on an audio thread of the host's.
    void startAudio();
    void stopAudio();
    int blocks() const noexcept { return blocksDone.load(); }
    // Whether the output fell silent in a block after `block` (the switch fader's mute).
    bool quietAfter (int block) const noexcept { return lastQuietBlock.load() > block; }
    // A MIDI controller message on channel 1 with the next block, as VST3 hosts
    // deliver them: a change of the controller's parameter (IMidiMapping).
    void sendController (int controller, int value);
    // The last value the plug-in reported for each parameter in its blocks' output changes.
    std::map<Steinberg::Vst::ParamID, double> reportedFromBlocks() const;

    // The editor in an X11 window; the host's run loop drives it from `pump`.
    bool openEditor (unsigned long parentWindow);
    void closeEditor();
    bool hasEditor() const noexcept { return view != nullptr; }

    // One turn of the host's run loop (ready descriptors, due timers) on its thread.
    void pump();
    // Pumps until `condition` holds or `deadlineMs` passed. Returns the condition.
    bool pumpUntil (int deadlineMs, const std::function<bool()>& condition);

    // Ends the instance now, as a host closing a project does; the record goes on.
    void terminate();

    std::vector<HandlerCall> calls() const;
    // The calls that came from another thread than the host's, or after the end.
    std::vector<HandlerCall> misplacedCalls() const;
    void clearCalls();

    struct Parts;

private:
    void setUp();
    void record (HandlerCall call);
    void runAudio();

    std::unique_ptr<Parts> parts;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::IPlugView* view = nullptr;
    Steinberg::Vst::ParamID programParameter = 0;
    Steinberg::int32 programSteps = 0;
    const std::thread::id hostThread = std::this_thread::get_id();

    mutable std::mutex callLock;
    std::vector<HandlerCall> recorded;
    std::atomic<bool> terminated { false };

    std::atomic<bool> audioRunning { false };
    std::atomic<int> blocksDone { 0 };
    std::atomic<int> lastQuietBlock { -1 };
    std::thread audioThread;
    mutable std::mutex blockLock;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> nextBlockChanges;
    std::map<Steinberg::Vst::ParamID, double> reported;
};
} // namespace vst3host
