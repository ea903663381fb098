/*
 * Builds and shows the right-click menu of one panel control. buildControlMenu reads the state at
 * that moment and lays out a header with the parameter's name, value rows chosen by the
 * parameter's kind, MIDI-learn rows against the Platform's learn map, and a disabled help row when
 * a help text exists. showControlMenu skips a menu with no real rows and opens the rest at the
 * mouse through showMenu. Rows that touch the editor or the learn map run through act, so they do
 * nothing once the editor has gone.
 */
#include "editor/VamorEditor.h"
#include "editor/ChoiceRows.h"
#include "editor/ControlHelpTexts.h"
#include "editor/ParameterGesture.h"
#include "core/VamorProcessor.h"
#include "kit/menus/MenuRows.h"

namespace
{
using corvane::ui::setInGesture;

void addValueRows (juce::PopupMenu& menu, VamorEditor& editor, VamorProcessor& processor,
                   juce::RangedAudioParameter& parameter)
{
    // Choice parameters take only the rows addChoiceRows gives; the Default and typing rows below
    // are for parameters that are neither choice nor bool.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        corvane::ui::addChoiceRows (menu, processor, *choice, false);
        return;
    }

    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        // A bool reads as On when its normalised value is above 0.5, and each row sets exactly 0
        // or 1 inside a gesture.
        const auto on = parameter.getValue() > 0.5f;
        menu.addItem (kest::menuItemWithShortcut ("Off", {}, setInGesture (processor, parameter, 0.0f), true, ! on));
        menu.addItem (kest::menuItemWithShortcut ("On", {}, setInGesture (processor, parameter, 1.0f), true, on));
        return;
    }

    // getDefaultValue is normalised, so the same value feeds both the label text (at most 24
    // characters) and the gesture that sets it.
    const auto defaultValue = parameter.getDefaultValue();
    menu.addItem (kest::menuItemWithShortcut ("Default (" + parameter.getText (defaultValue, 24) + ")", "Dbl-click",
                                              setInGesture (processor, parameter, defaultValue), true, false));
    // The ID is copied into the action, which only asks the panel to open its value editor for
    // that ID after the menu has closed.
    menu.addItem (kest::menuItemWithShortcut (juce::String::fromUTF8 ("Type a value\xe2\x80\xa6"), {},
                                              VamorEditor::act (editor, [id = parameter.paramID] (VamorEditor& e)
                                                                {
                                                                    e.getPanel().showValueEditor (id);
                                                                }),
                                              true, false));
}

void addMidiRows (juce::PopupMenu& menu, VamorEditor& editor, MidiLearnMap& map, const juce::String& id)
{
    // A negative CC means no mapping; mapped to CC 74, this gives "MIDI learn (now CC 74)" and
    // "Clear MIDI (CC 74)". armed is true while this control is the learn target, and then only
    // the cancel row shows.
    const auto cc = map.ccForParameter (id);
    const auto armed = map.learnTargetId() == id;

    // The map outlives the editor: the actions reach it only while the editor is there.
    if (armed)
        menu.addItem (kest::menuItemWithShortcut ("Cancel MIDI learn", {},
                                                  VamorEditor::act (editor, [&map] (VamorEditor&) { map.cancelLearn(); }),
                                                  true, false));
    else
        menu.addItem (kest::menuItemWithShortcut (cc < 0 ? juce::String ("MIDI learn") : "MIDI learn (now CC " + juce::String (cc) + ")", {},
                                                  VamorEditor::act (editor, [&map, id] (VamorEditor&) { map.armLearn (id); }),
                                                  true, false));

    if (cc >= 0)
        menu.addItem (kest::menuItemWithShortcut ("Clear MIDI (CC " + juce::String (cc) + ")", {},
                                                  VamorEditor::act (editor, [&map, id] (VamorEditor&) { map.forgetParameter (id); }),
                                                  true, false));
}

// Only separators count as empty; a section header counts as a row, so the empty menu of an
// unknown ID is what this rejects.
bool hasRows (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return true;

    return false;
}
} // namespace

juce::PopupMenu VamorEditor::buildControlMenu (const juce::String& parameterId)
{
    juce::PopupMenu menu;
    // An unknown ID returns the menu empty, with no header, which showControlMenu then declines to
    // show.
    auto* parameter = vamorProcessor.parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return menu;

    // The header carries the parameter's name cut to 40 characters.
    menu.addSectionHeader (parameter->getName (40));
    addValueRows (menu, *this, vamorProcessor, *parameter);
    menu.addSeparator();
    addMidiRows (menu, *this, vamorProcessor.platform->midiLearn(), parameterId);

    // The help text is a disabled row with no action: it can be read but not picked.
    if (const auto help = corvane::ui::controlHelpText (parameterId); help.isNotEmpty())
    {
        menu.addSeparator();
        menu.addItem (kest::menuItemWithShortcut (help, {}, nullptr, false, false));
    }

    return menu;
}

void VamorEditor::showControlMenu (const juce::String& parameterId)
{
    auto menu = buildControlMenu (parameterId);
    if (! hasRows (menu))
        return;

    // The target component first: setting it resets the target area.
    const auto mouse = juce::Desktop::getMousePosition();
    showMenu (std::move (menu), juce::PopupMenu::Options()
                                    .withTargetComponent (&panel)
                                    .withTargetScreenArea (juce::Rectangle<int> (mouse, mouse)));
}
