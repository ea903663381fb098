/*
 * Shared helpers for the editor window tests. A global test environment marks the quick start as
 * seen before the first test. GestureLog listens to a processor and keeps one letter per parameter
 * callback. RealTimeAudio prepares the processor and then feeds it from a RealTimeLoop. Free
 * functions open an editor, read and write parameters in plain units, turn popup menus into rows,
 * locate browser rows and the metadata plate, and tear a window test down in a fixed order.
 */
#include "tests/gui/editor/EditorTestSupport.h"

#include "core/settings/SharedSettings.h"

#include <cmath>

namespace vamor::test::editor
{
namespace
{
// The window tests look at the panel: the quick start that a first open shows
// over it is the overlay tests' subject, and they ask for it themselves.
class FirstOpenDone : public ::testing::Environment
{
public:
    // GoogleTest runs a global environment's SetUp once, before the first test, so every test
    // starts with the setting already written.
    void SetUp() override { kest::settings::write (kest::settings::keys::quickStartSeen, true); }
};

// The registration runs during static initialisation, and GoogleTest takes ownership of the
// environment; the pointer is kept only so that the call has somewhere to go.
const auto* const firstOpenDone = ::testing::AddGlobalTestEnvironment (new FirstOpenDone());
} // namespace

// The listener is added here and removed in the destructor, so a log must not outlive its
// processor.
GestureLog::GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
GestureLog::~GestureLog() { processor.removeListener (this); }

void GestureLog::add (int index, char kind)
{
    // Parameters that are not an AudioProcessorParameterWithID are dropped, so they never show up
    // in of().
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
        events.emplace_back (withId->paramID, kind);
}

void GestureLog::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) { add (index, 'v'); }
void GestureLog::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) { add (index, 'b'); }
void GestureLog::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) { add (index, 'e'); }

juce::String GestureLog::of (const juce::String& id) const
{
    // Letters are appended in the order they arrived, for example "bve" for one gesture that set
    // one value; an ID with no events gives an empty string.
    juce::String kinds;
    for (const auto& [eventId, kind] : events)
        if (eventId == id)
            kinds << juce::String::charToString (kind);
    return kinds;
}

RealTimeAudio::RealTimeAudio (VamorProcessor& processor)
    : buffer (processor.getTotalNumInputChannels(), RealTimeLoop::blockFrames)
{
    // The processor is prepared before the loop that calls processBlock exists.
    processor.prepareToPlay (RealTimeLoop::sampleRate, RealTimeLoop::blockFrames);
    loop = std::make_unique<RealTimeLoop> ([this, &processor] (const juce::AudioBuffer<float>& input, int)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), 0, RealTimeLoop::blockFrames);
        processor.processBlock (buffer, midi);
        // The block's peak magnitude across every buffer channel is what the loop receives.
        return buffer.getMagnitude (0, RealTimeLoop::blockFrames);
    });
}

std::unique_ptr<VamorEditor> openEditor (VamorProcessor& processor)
{
    auto* editor = dynamic_cast<VamorEditor*> (processor.createEditor());
    // EXPECT_NE only records a failure, so a null editor is still returned; callers check it
    // themselves.
    EXPECT_NE (editor, nullptr);
    return std::unique_ptr<VamorEditor> (editor);
}

float plainValue (VamorProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    // An unknown ID gives NaN, so any equality check against it fails.
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : std::nanf ("");
}

void setPlainValue (VamorProcessor& p, const char* id, float plain)
{
    if (auto* parameter = p.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    // The iterator is not recursive, so only the menu's own items become rows, not the items of
    // its submenus.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        Row row;
        row.text = item.text;
        row.right = item.shortcutKeyDescription;
        row.enabled = item.isEnabled;
        row.ticked = item.isTicked;
        row.header = item.isSectionHeader;
        row.separator = item.isSeparator;
        row.action = item.action;
        rows.push_back (row);
    }
    return rows;
}

// The first row with exactly this text wins, and the pointer stays valid only while the vector is
// unchanged.
const Row* findRow (const std::vector<Row>& rows, const juce::String& text)
{
    for (const auto& row : rows)
        if (row.text == text)
            return &row;
    return nullptr;
}

juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().toFloat().getCentre();
}

void endWindowTest (std::unique_ptr<gui::TestWindow>* window, std::unique_ptr<VamorEditor>* editor)
{
    juce::PopupMenu::dismissAllActiveMenus();
    gui::waitForNoMenu();
    // The window holds the editor, so it is destroyed before the editor.
    if (window != nullptr)
        window->reset();
    if (editor != nullptr)
        editor->reset();
    gui::parkPointer();
    expectNoXErrors();
}

juce::Point<float> rowPoint (const kest::PresetBrowser& browser, int index)
{
    // Probes x = 400 every 2 pixels from the top and returns the point 6 pixels below the first
    // hit; for example, a first hit at y = 40 gives (400, 46).
    for (int y = 0; y < browser.getHeight(); y += 2)
        if (browser.rowAt ({ 400.0f, (float) y }) == index)
            return { 400.0f, (float) y + 6.0f };
    // The failure is non-fatal, so the test goes on with the origin.
    ADD_FAILURE() << "no row " << index;
    return {};
}

kest::PresetMetaPlate* metaPlateOf (VamorEditor& editor)
{
    // Only the view's direct children are searched.
    for (auto* child : editor.getView().getChildren())
        if (auto* plate = dynamic_cast<kest::PresetMetaPlate*> (child))
            return plate;
    return nullptr;
}

} // namespace vamor::test::editor
