/*
 * Builds the top bar's popup menu and shows it. MainMenuBuilder appends rows to one PopupMenu
 * member in the fixed section order set in build(). Each row reads its state (switch values,
 * choice names, MIDI mappings, UI scale) while the menu is built. Actions that need the editor go
 * through act() and VamorEditor::act; the others are plain lambdas. Help lines from helpLine or
 * controlHelpText become tooltips. buildMainMenu runs a temporary builder, showMainMenu anchors
 * the result to the top bar's menu key, and copySystemInfo is the "Copy system info" row's target.
 */
#include "editor/VamorEditor.h"
#include "editor/ChoiceRows.h"
#include "editor/ControlHelpTexts.h"
#include "editor/OpenFolders.h"
#include "editor/ParameterGesture.h"
#include "editor/SetupSummary.h"
#include "editor/UiScale.h"
#include "editor/UserManual.h"
#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"
#include "core/settings/SharedSettings.h"
#include "kit/dialogs/Dialogs.h"
#include "kit/menus/MenuRows.h"
#include "kit/menus/TipRow.h"
#include "kit/online/Product.h"
#include "kit/online/UpdateChecker.h"

#include <cmath>

// The top bar's menu: preset files, display, the less frequent sound settings,
// the listen modes, MIDI learn, updates and support. Built afresh at each opening,
// so every state it shows is the state of that moment.
namespace
{
namespace ui = corvane::ui;
using Item = juce::PopupMenu::Item;
using EditorAction = std::function<void (VamorEditor&)>;

juce::String onOff (bool on)
{
    return on ? "ON" : "OFF";
}

juce::String withEllipsis (const juce::String& text)
{
    return text + juce::String::fromUTF8 ("\xe2\x80\xa6");
}

// Rounds to the nearest whole percent, so 1.25 gives "125 %" and 0.75 gives "75 %".
juce::String percentText (float scale)
{
    return juce::String ((int) std::lround (scale * 100.0f)) + " %";
}

// Settings switches flip the value as it is when the user picks them (another window
// may have changed it meanwhile), and what is written is the value the user chose.
bool flipStoredSwitch (const char* key, bool fallback)
{
    const bool on = ! kest::settings::readBool (key, fallback);
    kest::settings::write (key, on);
    // Returns the new value so a caller can apply it at once, as the Tooltips row does.
    return on;
}

// Single use: build() moves the accumulated menu out, so a second call would start from a
// moved-from menu. buildMainMenu therefore makes a fresh builder for every opening.
class MainMenuBuilder
{
public:
    MainMenuBuilder (VamorEditor& e, VamorProcessor& p) : editor (e), processor (p) {}

    // The call order here is the order of the sections and rows in the menu.
    juce::PopupMenu build()
    {
        addPresetRows();
        menu.addSeparator();
        addDisplayRows();
        menu.addSeparator();
        menu.addSectionHeader ("SOUND");
        addChoiceRow ("Sidechain HPF", "schpf");
        addChoiceRow ("Stereo link", "link");
        addChoiceRow ("Stereo mode", "stmode");
        addChoiceRow ("Range", "range");
        addParameterSwitch ("Smart release", "smart");
        addParameterSwitch ("VCA colour", "colour");
        menu.addSeparator();
        menu.addSectionHeader ("LISTEN");
        addListenRow ("SC listen", "sclisten");
        addListenRow ("Delta", "delta");
        menu.addSeparator();
        addMidiLearnRow();
        menu.addSeparator();
        addUpdateRows();
        menu.addSeparator();
        addSupportRows();
        return std::move (menu);
    }

private:
    // Wraps an action that takes the editor into the row's plain callback through
    // VamorEditor::act.
    std::function<void()> act (EditorAction fn) { return VamorEditor::act (editor, std::move (fn)); }

    // The right-hand text fills the shortcut column, for example "ON", "OFF", "CC 7" or a current
    // choice name.
    static Item row (const juce::String& text, const juce::String& right, std::function<void()> action, bool enabled = true,
                     bool ticked = false)
    {
        return kest::menuItemWithShortcut (text, right, std::move (action), enabled, ticked);
    }

    // An empty help text adds the row bare, with no tooltip.
    void addWithHelp (Item item, const juce::String& help)
    {
        menu.addItem (help.isNotEmpty() ? kest::withTooltip (std::move (item), help) : std::move (item));
    }

    void addPresetRows()
    {
        // The update row appears at the top only when the checker already reports an update. The
        // info is copied into the action, so the alert shows what was known when the menu was
        // built.
        auto& checker = kest::online::UpdateChecker::instance();
        if (checker.isUpdateAvailable())
        {
            const auto info = checker.info();
            addWithHelp (row (withEllipsis ("Update available: " + info.latest), {},
                              act ([info] (VamorEditor& e) { kest::showUpdateAlert (&e.getView(), &e.getMenuLook(), info); })),
                         ui::helpLine ("UPDATE", "what is new, and the download link"));
        }

        // Loads factory preset 0. The platform is captured by reference, so this action depends on
        // the processor's platform object still existing when the row is picked.
        addWithHelp (row ("Init preset", {}, act ([&platform = *processor.platform] (VamorEditor&) { platform.loadFactoryPreset (0, false); })),
                     ui::helpLine ("INIT", "every musical control back to its default (the session settings stay)"));
        addWithHelp (row (withEllipsis ("Load preset file"), {}, act ([] (VamorEditor& e) { e.loadPresetFile(); })),
                     ui::helpLine ("LOAD FILE", "opens a .vamor preset file from anywhere"));
        addWithHelp (row (withEllipsis ("Save preset file"), {}, act ([] (VamorEditor& e) { e.savePresetFile(); })),
                     ui::helpLine ("SAVE FILE", "saves the current settings as a .vamor file to share"));
        addWithHelp (row ("Open presets folder", {}, [] { ui::openPresetsFolder(); }),
                     ui::helpLine ("PRESETS FOLDER", "opens the folder with your user presets"));

        // The ON/OFF shown is the state at build time.
        addWithHelp (row ("Show hidden presets", onOff (corvane::getShowHiddenPresets()),
                          act ([] (VamorEditor& e)
                          {
                              // The action flips the value it reads at click time, not the one
                              // shown, then refreshes the browser so the list matches.
                              corvane::setShowHiddenPresets (! corvane::getShowHiddenPresets());
                              e.refreshPresetBrowser();
                          })),
                     ui::helpLine ("HIDDEN PRESETS", "show the factory presets you hid (right-click a preset > Hide)"));

        using namespace kest::settings;
        // Reads the stored switch with its default for display. The action flips whatever is
        // stored at the moment of the click.
        addWithHelp (row ("Keep preset list open", onOff (kest::settings::readBool (keys::presetKeepOpen, defaults::presetKeepOpen)),
                          act ([] (VamorEditor&) { flipStoredSwitch (keys::presetKeepOpen, defaults::presetKeepOpen); })),
                     ui::helpLine ("KEEP OPEN", "on: a click in the preset list loads the preset and the list stays open "
                                                "(audition); off: a click loads it and closes the list"));
    }

    void addDisplayRows()
    {
        // Read once, both for the ticked size and for the submenu's right-hand text.
        const auto current = editor.getUiScale();
        juce::PopupMenu sizes;
        // One row per scale step. A step is ticked when it lies within 0.001 of the current scale,
        // a tolerance that keeps float rounding from leaving every row unticked.
        for (const auto step : ui::uiScaleSteps)
            sizes.addItem (row (percentText (step), {},
                                act ([&platform = *processor.platform, step] (VamorEditor& e)
                                {
                                    // Stored as chosen: the display check may lower it only at the next opening.
                                    e.applyUiScale (step, false);
                                    platform.setUiScale (e.getUiScale());
                                }),
                                true, std::abs (step - current) < 0.001f));

        // The submenu shows the current size as its right-hand text, for example "100 %".
        addWithHelp (kest::submenuItemWithShortcut ("UI size", sizes, percentText (current)),
                     ui::helpLine ("UI SIZE", "window size from 75 to 200 % (100 % by default); the corner grip resizes freely"));

        using namespace kest::settings;
        // The flipped value is stored and also applied to the open editor straight away.
        addWithHelp (row ("Tooltips", onOff (kest::settings::readBool (keys::tooltips, defaults::tooltips)),
                          act ([] (VamorEditor& e) { e.setTooltipsEnabled (flipStoredSwitch (keys::tooltips, defaults::tooltips)); })),
                     ui::helpLine ("TOOLTIPS", "show or hide these help balloons"));
    }

    void addChoiceRow (const juce::String& text, const char* id)
    {
        // The row is skipped when the ID is missing or is not a choice parameter, because
        // dynamic_cast then yields null.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id));
        if (choice == nullptr)
            return;

        juce::PopupMenu choices;
        ui::addChoiceRows (choices, processor, *choice, true);
        // The submenu's right-hand text is the name of the current choice.
        addWithHelp (kest::submenuItemWithShortcut (text, choices, choice->getCurrentChoiceName()), ui::controlHelpText (id));
    }

    void addParameterSwitch (const juce::String& text, const char* id)
    {
        auto* parameter = processor.parameters.getParameter (id);
        if (parameter == nullptr)
            return;

        // The normalised value is read, so anything at or above 0.5 counts as on.
        const auto on = parameter->getValue() >= 0.5f;
        // The action sets the opposite end (0 when on, 1 when off) through setInGesture. That
        // makes it one undo step, and it still works after the menu has closed.
        addWithHelp (row (text, onOff (on), ui::setInGesture (processor, *parameter, on ? 0.0f : 1.0f)),
                     ui::controlHelpText (id));
    }

    void addListenRow (const juce::String& text, const char* id)
    {
        // The atomic raw value is used only to read the state. A missing ID returns null and skips
        // the row.
        const auto* raw = processor.parameters.getRawParameterValue (id);
        if (raw == nullptr)
            return;

        // Switching one listen mode on switches the other off.
        const auto on = raw->load() >= 0.5f;
        // `on` is captured at build time, so the action asks for the opposite of the state the
        // menu showed.
        addWithHelp (row (text, onOff (on), act ([&p = processor, id, on] (VamorEditor&) { p.setListenMode (id, ! on); })),
                     ui::controlHelpText (id));
    }

    juce::String parameterName (const juce::String& id) const
    {
        auto* parameter = processor.parameters.getParameter (id);
        // Names are cut to 32 characters. An ID with no parameter, such as a mapping whose control
        // no longer exists, is shown as the raw ID.
        return parameter != nullptr ? parameter->getName (32) : id;
    }

    void addMidiLearnRow()
    {
        auto& map = processor.platform->midiLearn();
        // The armed target and the bindings are snapshots taken when the menu is built.
        const auto armed = map.learnTargetId();
        const auto bindings = map.mappings();

        // The map lives with the instance: its rows reach it only while the editor is there.
        juce::PopupMenu learn;
        // Only ranged, automatable parameters can be learned. Any other parameter is left out of
        // the Learn list.
        for (auto* p : processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (parameter == nullptr || ! parameter->isAutomatable())
                continue;

            const auto id = parameter->paramID;
            // A negative result means the parameter has no CC, so the right-hand column stays
            // empty. Otherwise it reads like "CC 7".
            const auto cc = map.ccForParameter (id);
            // Picking a row arms learning for that ID. The row whose ID matches the armed target
            // is ticked.
            learn.addItem (row (parameter->getName (32), cc >= 0 ? "CC " + juce::String (cc) : juce::String(),
                                act ([&map, id] (VamorEditor&) { map.armLearn (id); }), true, armed.isNotEmpty() && id == armed));
        }

        juce::PopupMenu sub;
        // addTo is used here because this submenu is a local menu, not the builder's member, and
        // the help line is never empty.
        addTo (sub, kest::submenuItemWithShortcut ("Learn", learn, {}),
               ui::helpLine ("LEARN", "pick a control, then move a knob or fader on your MIDI controller"));

        // "Cancel learn" appears only while a target is armed, and names that target.
        if (armed.isNotEmpty())
            sub.addItem (row ("Cancel learn", parameterName (armed), act ([&map] (VamorEditor&) { map.cancelLearn(); })));

        sub.addSeparator();
        // The disabled placeholder stands in for the forget rows when there are no mappings.
        if (bindings.empty())
            sub.addItem (row ("No mappings yet", "Right-click a control", nullptr, false));

        // One forget row per binding. The `id = id` init-capture copies the structured binding,
        // which a C++17 lambda cannot capture directly.
        for (const auto& [cc, id] : bindings)
            addTo (sub, row ("Forget CC " + juce::String (cc) + "  " + parameterName (id), {},
                             act ([&map, id = id] (VamorEditor&) { map.forgetParameter (id); })),
                   ui::helpLine ("FORGET", "removes this controller from the control"));

        sub.addSeparator();
        // Clear all is disabled when there is nothing to clear.
        sub.addItem (row ("Clear all", {}, act ([&map] (VamorEditor&) { map.clearAll(); }), ! bindings.empty()));

        // The right-hand text counts the mappings, for example "3 CC". It is empty when there are
        // none.
        addWithHelp (kest::submenuItemWithShortcut ("MIDI learn", sub,
                                                    bindings.empty() ? juce::String() : juce::String ((int) bindings.size()) + " CC"),
                     ui::helpLine ("MIDI", "learn a controller for a control, forget one, or clear them all "
                                           "(right-click a control too)"));
    }

    // Unlike addWithHelp, this always attaches the tooltip and adds to the given menu.
    static void addTo (juce::PopupMenu& target, Item item, const juce::String& help)
    {
        target.addItem (kest::withTooltip (std::move (item), help));
    }

    void addUpdateRows()
    {
        // A plain lambda that flips the stored setting as read at click time. It needs no editor.
        addWithHelp (row ("Check for updates", onOff (kest::online::getCheckForUpdates()),
                          [] { kest::online::setCheckForUpdates (! kest::online::getCheckForUpdates()); }),
                     ui::helpLine ("UPDATES", "once a day at most, when the plug-in opens; a plain request, no personal data"));
        // Goes through the editor, which runs the check.
        addWithHelp (row ("Check now", {}, act ([] (VamorEditor& e) { e.checkForUpdatesNow(); })),
                     ui::helpLine ("CHECK NOW", "look for a newer version right away"));
    }

    void addSupportRows()
    {
        // Opening the manual needs no editor, so no act() wrapper is used.
        addWithHelp (row ("User manual", {}, [] { ui::openUserManual(); }),
                     ui::helpLine ("MANUAL", "opens the PDF user manual"));
        addWithHelp (row ("Copy system info", {}, act ([] (VamorEditor& e) { e.copySystemInfo(); })),
                     ui::helpLine ("SYSTEM INFO", "copies version, format, host, OS, sample rate, buffer and latency "
                                                  "for support (no personal data)"));
        addWithHelp (row ("Open log folder", {}, [] { ui::openLogFolder(); }),
                     ui::helpLine ("LOG FOLDER", "vamor.log: what the plug-in did (load, sample rate, errors); "
                                                 "attach it to a support e-mail"));
        // The About row is the one row in this section without a help line. Its right-hand text is
        // "v" plus the product version.
        menu.addItem (row ("About " + juce::String (kest::online::productName), "v" + juce::String (kest::online::productVersion),
                           act ([] (VamorEditor& e) { e.showAbout (true); })));
    }

    VamorEditor& editor;
    VamorProcessor& processor;
    juce::PopupMenu menu;
};
} // namespace

juce::PopupMenu VamorEditor::buildMainMenu()
{
    // A fresh builder per call, so every opening reflects the current state.
    return MainMenuBuilder (*this, vamorProcessor).build();
}

void VamorEditor::showMainMenu()
{
    // Anchors the menu to the top bar's menu key with a minimum width of 236.
    showMenu (buildMainMenu(), juce::PopupMenu::Options()
                                   .withTargetComponent (&topBar.getMenuKey())
                                   .withMinimumWidth (236));
}

void VamorEditor::copySystemInfo()
{
    // The clipboard receives the full setup summary text for this processor.
    juce::SystemClipboard::copyTextToClipboard (ui::setupSummary (vamorProcessor));
}
