#pragma once

#include "core/presets/UserPresetPath.h"
#include "editor/QuickStartPanel.h"
#include "editor/ResizeGrip.h"
#include "editor/VamorPanel.h"
#include "kit/about/AboutCard.h"
#include "kit/glass/GlassOverlay.h"
#include "kit/look/MenuLook.h"
#include "kit/look/TooltipLook.h"
#include "kit/menus/MenuTooltips.h"
#include "kit/online/EditorLink.h"
#include "kit/presets/PresetBrowser.h"
#include "kit/presets/PresetMetaPlate.h"
#include "kit/topbar/TopBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class VamorProcessor;

// The plug-in's window: the top bar over the hardware panel on a fixed 960 x 340
// canvas, scaled as a whole from 75 to 200 %. It is glue: the keys, the panel's
// callbacks and the shortcuts go to the processor's Platform, and changes of the
// Platform, the undo history and the MIDI-learn map come back to the top bar and
// the panel. While it lives its menu look is the process-wide default look.
class VamorEditor : public juce::AudioProcessorEditor,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    // The logical canvas; the editor scales it with one transform.
    struct View : public juce::Component
    {
        View();
        void paint (juce::Graphics& g) override;
    };

    explicit VamorEditor (VamorProcessor& processor);
    ~VamorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    // The right-click menu of one control's parameter; empty for an unknown ID.
    juce::PopupMenu buildControlMenu (const juce::String& parameterId);
    void showControlMenu (const juce::String& parameterId);

    // Shows the canvas at a scale (clamped to 0.75..2); with checkDisplay, a
    // scale above 1 shrinks to a step that fits the display's free area.
    // Does not store the scale in the Platform.
    void applyUiScale (float scale, bool checkDisplay);
    void setTooltipsEnabled (bool on);
    void refreshTopBar();
    void refreshMidiBadges();

    // Preset saving and preset files anywhere on disk (VamorEditorPresetFiles.cpp).
    // SAVE: rewrites the current user preset, or opens the save card when there is none.
    void saveCurrentPreset();
    // The "Save preset" card for a new user preset.
    void showSaveAs();
    // The "Edit preset" card for a user preset's category, tags and description.
    void showEditMeta (const juce::String& name);
    void showEditMeta (const corvane::UserPresetPath& file);
    // The trash could not take the user preset being deleted: asks whether to
    // delete it for good, and does so only on yes.
    void askDeleteForGood (const corvane::UserPresetPath& file);
    // The file choosers: import a preset file, export the current state to one.
    void loadPresetFile();
    void savePresetFile();
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

    // The top bar's menu (MainMenu.cpp): built afresh at each opening from the
    // state at that moment; every row carries its own action.
    juce::PopupMenu buildMainMenu();
    void showMainMenu();
    // An update check the user asked for outside the about card: its answer
    // comes as a message or the update alert.
    void checkForUpdatesNow();
    // Puts the support text (setupSummary) on the clipboard.
    void copySystemInfo();
    // The open preset browser, if any, lists the presets again.
    void refreshPresetBrowser();

    // Shows one of the editor's menus in its look, with menu tooltips while
    // tooltips are on; the editor closes it if it is still open when the editor goes.
    void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options);

    // An action that runs only while the editor still exists: menus act after
    // they have closed, and posted calls and answers to questions come later,
    // any of them perhaps after the window has gone.
    static std::function<void()> act (VamorEditor& editor, std::function<void (VamorEditor&)> fn);

    // The overlays, one at a time on a glass card over the canvas. true opens that
    // panel unless it is open already (replacing any other overlay); false closes it
    // when it is the one open.
    void showPresetBrowser (bool show);
    void showAbout (bool show);
    void showQuickStart (bool show);

    // The top bar's badge: the update alert while the badge announces an update.
    void onBadgeClicked();

    // A message to the user in a "VAMOR" window with one "OK" key, over this window.
    void showMessage (const juce::String& text);

    float getUiScale() const noexcept { return uiScale; }
    View& getView() noexcept { return view; }
    kest::TopBar& getTopBar() noexcept { return topBar; }
    corvane::ui::VamorPanel& getPanel() noexcept { return panel; }
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }
    kest::MenuLook& getMenuLook() noexcept { return menuLook; }
    const kest::MenuTooltips& getMenuTooltips() const noexcept { return menuTips; }
    kest::GlassOverlay* getOverlay() const noexcept { return overlay.get(); }
    // The overlay's content by kind; null unless that kind shows.
    kest::PresetBrowser* getOpenBrowser() const noexcept { return openContent<kest::PresetBrowser>(); }
    kest::AboutCard* getOpenAbout() const noexcept { return openContent<kest::AboutCard>(); }
    corvane::ui::QuickStartPanel* getOpenQuickStart() const noexcept { return openContent<corvane::ui::QuickStartPanel>(); }
    corvane::ui::ResizeGrip* getResizeGrip() const noexcept { return grip.get(); }

private:
    // true once saved; otherwise the user was told why (or asked to replace). Only the
    // file `replacing` (one the user agreed to replace; empty: none) is written over.
    bool saveAsWith (const juce::String& name, const juce::String& category, const juce::StringArray& tags,
                     const juce::String& description, const corvane::UserPresetPath& replacing);
    bool applyMetaEdit (const corvane::UserPresetPath& file, const kest::PresetMetaPlate::Values& values);
    void importPresetFile (const juce::FileChooser& chooser);
    void exportPresetFile (const juce::FileChooser& chooser);
    void writePresetFileAs (const juce::File& chosen);
    void launchFileChooser (const juce::String& title, const juce::File& start, int modeFlags,
                            void (VamorEditor::*onResult) (const juce::FileChooser&));
    void closeFileChooser();

    // Shows content on the card of a new overlay over the canvas (closing any other).
    void openOverlay (std::unique_ptr<juce::Component> content, juce::Point<int> cardSize);
    void closeOverlay();
    // The overlay's content when it is a Content: the one record of what shows.
    template <typename Content>
    Content* openContent() const noexcept
    {
        return overlay != nullptr ? dynamic_cast<Content*> (overlay->getContent()) : nullptr;
    }
    // Runs fn on a later turn of the message loop, if the editor still exists then:
    // for a close asked for from inside an overlay's content (which must not
    // delete the content while its own callback runs), and for whatever waits
    // until the window is up.
    void later (std::function<void (VamorEditor&)> fn);

    void startUpdateCheck (std::function<void (const juce::String&)> reply);
    void showUpdateAvailable (const kest::online::UpdateInfo& info);
    void deliverMessage (const juce::String& text);
    // The quick start when the settings ask for it, once per editor.
    void showQuickStartAtOpen();

    void layoutChildren();
    // The free area (without task bars) of the display that shows the editor.
    juce::Rectangle<int> displayUserArea() const;
    // The window's pixels per canvas pixel at the current scale on the main display.
    float deviceScale() const;
    // Whether the panel paints with its large (2x) images at the current scale.
    bool paintsLargeImages() const { return deviceScale() > 1.01f; }
    // A message when the settings could not be saved (once for a run of failures), or
    // when a damaged settings file was replaced (once for each).
    void tellSettingsNews();

    VamorProcessor& vamorProcessor; // the base class keeps it too, as a plain AudioProcessor
    kest::MenuLook menuLook;
    kest::TooltipLook tooltipLook;
    // A tooltip window of no parent while one of this editor's menus is open.
    kest::MenuTooltips menuTips { tooltipLook };

    kest::online::EditorLink editorLink;

    View view;
    kest::TopBar topBar { "VAMOR" };
    corvane::ui::VamorPanel panel;
    juce::Viewport viewport;

    std::unique_ptr<kest::GlassOverlay> overlay;
    // The about card's answer to a check it started; dropped with the overlay.
    std::function<void (const juce::String&)> pendingReply;

    // The corner grip, scaled with the window; made once the size limits exist.
    std::unique_ptr<corvane::ui::ResizeGrip> grip;

    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    // The last preset file chooser, and its window while that is open.
    std::unique_ptr<juce::FileChooser> fileChooser;
    // The save or edit card while it is open: it stays open after a failed save,
    // and a confirmed replace closes it.
    juce::Component::SafePointer<kest::PresetMetaPlate> openCard;
    juce::Component::SafePointer<juce::Component> fileChooserWindow;
    // The window of the last menu shown; JUCE 7 leaves a menu open when its
    // target component goes, so the editor closes it itself.
    juce::Component::SafePointer<juce::Component> openMenu;

    float uiScale = 1.0f;
    bool inLayout = false;
    bool scaledForWindow = false;
    int tickCount = 0;
    static constexpr int otherImagesTick = 15; // about half a second after opening

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VamorEditor)
};
