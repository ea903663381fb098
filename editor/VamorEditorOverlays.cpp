/*
 * Opens and closes the glass overlays: the preset browser, the about card and the quick start.
 * openOverlay closes any open overlay first, so at most one exists, and the content's type is what
 * the getOpen accessors test. Closes asked for from inside content go through later, so content is
 * never deleted while its own callback runs. pendingReply ties an update check the about card
 * started to the next answer; closeOverlay drops it, and answers with no reply waiting go to a
 * message window or the update alert. showQuickStartAtOpen uses the settings to decide whether the
 * quick start opens with the editor.
 */
#include "editor/VamorEditor.h"
#include "editor/AboutInformation.h"
#include "editor/BrowserEntry.h"
#include "editor/OverlayGeometry.h"
#include "editor/PresetCallbacks.h"
#include "editor/QuickStartTiles.h"
#include "core/VamorProcessor.h"
#include "core/settings/SharedSettings.h"
#include "kit/dialogs/Dialogs.h"
#include "kit/online/UpdateChecker.h"
#include "resources/PanelImages.h"

namespace ui = corvane::ui;

namespace
{
namespace keys = kest::settings::keys;

// Card sizes go to GlassOverlay and to overlayScale, which derives the scale the overlay is drawn
// at.
const juce::Point<int> browserCard { 1560, 560 };
const juce::Point<int> aboutCard { 960, 420 };
const juce::Point<int> quickStartCard { 1100, 470 };
} // namespace

//==============================================================================
void VamorEditor::openOverlay (std::unique_ptr<juce::Component> content, juce::Point<int> cardSize)
{
    // closeOverlay also clears pendingReply, so a reply the previous about card was waiting for is
    // dropped.
    closeOverlay();

    // The close button defers the close with later, so the overlay is not destroyed inside its own
    // callback; keys then go back to the editor.
    overlay = std::make_unique<kest::GlassOverlay> (view, std::move (content), cardSize, [this]
    {
        later ([] (VamorEditor& editor)
        {
            editor.closeOverlay();
            if (editor.isShowing())
                editor.grabKeyboardFocus();
        });
    });

    view.addAndMakeVisible (*overlay);
    // The overlay is laid out at the size overlaySizeAt gives for scale e and drawn through a
    // transform of e.
    const auto e = ui::overlayScale (cardSize);
    const auto size = ui::overlaySizeAt (e);
    overlay->setBounds (0, 0, size.x, size.y);
    overlay->setTransform (juce::AffineTransform::scale (e));
    // Focus is taken only when the overlay is already on screen.
    overlay->toFront (overlay->isShowing());
}

void VamorEditor::closeOverlay()
{
    pendingReply = nullptr;

    if (overlay == nullptr)
        return;

    // Keys typed after a close from inside the overlay (a browser that closes
    // after a load) belong to the editor again, as after the close button.
    const bool hadFocus = overlay->hasKeyboardFocus (true);
    // overlay is already null while the component is removed, so getOpen accessors report nothing
    // during removal; the component is destroyed at the end of this scope.
    const auto gone = std::move (overlay);
    view.removeChildComponent (gone.get());

    // Focus was read before removal because removing the overlay takes focus away from it.
    if (hadFocus && isShowing())
        grabKeyboardFocus();
}

//==============================================================================
void VamorEditor::showPresetBrowser (bool show)
{
    if (! show)
    {
        if (getOpenBrowser() != nullptr)
            closeOverlay();
        return;
    }

    if (getOpenBrowser() != nullptr)
        return;

    // The cards and questions open over the browser, which stays open under them.
    ui::PresetFeedHooks hooks;
    hooks.editUserPreset = [this] (const corvane::UserPresetPath& file) { showEditMeta (file); };
    hooks.trashRefused = [this] (const corvane::UserPresetPath& file) { askDeleteForGood (file); };
    auto callbacks = ui::presetCallbacks (vamorProcessor, std::move (hooks));
    callbacks.saveAs = [this] { showSaveAs(); };
    // When the deferred call runs, the browser must still be the open overlay, so an overlay
    // opened in between is not closed by mistake.
    callbacks.close = [this]
    {
        later ([] (VamorEditor& editor)
        {
            if (editor.getOpenBrowser() != nullptr)
                editor.closeOverlay();
        });
    };
    // The keep-open choice lives in the shared settings, so every editor reads the same value.
    callbacks.getKeepOpen = [] { return kest::settings::readBool (keys::presetKeepOpen, kest::settings::defaults::presetKeepOpen); };
    callbacks.setKeepOpen = [] (bool on) { kest::settings::write (keys::presetKeepOpen, on); };

    auto browser = std::make_unique<kest::PresetBrowser> (std::move (callbacks));
    // The raw pointer stays valid after the move because the new overlay owns the browser.
    auto* shown = browser.get();
    openOverlay (std::move (browser), browserCard);

    if (shown->isShowing())
        shown->grabKeyboardFocus();
}

//==============================================================================
void VamorEditor::showAbout (bool show)
{
    if (! show)
    {
        if (getOpenAbout() != nullptr)
            closeOverlay();
        return;
    }

    if (getOpenAbout() != nullptr)
        return;

    auto info = ui::aboutInfo();
    // The card's reply waits in pendingReply until showUpdateAvailable or deliverMessage answers
    // it.
    info.checkNow = [this] (std::function<void (const juce::String&)> reply) { startUpdateCheck (std::move (reply)); };

    openOverlay (std::make_unique<kest::AboutCard> (std::move (info)), aboutCard);
}

void VamorEditor::startUpdateCheck (std::function<void (const juce::String&)> reply)
{
    pendingReply = std::move (reply);
    editorLink.checkNow();
}

void VamorEditor::checkForUpdatesNow()
{
    // No reply is stored here, so the answer comes as a message window or the update alert.
    editorLink.checkNow();
}

void VamorEditor::showUpdateAvailable (const kest::online::UpdateInfo& info)
{
    if (pendingReply)
    {
        // exchange empties pendingReply before the call, so each reply runs at most once, even if
        // it starts another check.
        const auto reply = std::exchange (pendingReply, nullptr);
        reply ("Version " + info.latest + " is available.");
    }

    // The update alert shows even after the card's reply has been answered.
    kest::showUpdateAlert (&view, &menuLook, info);
}

void VamorEditor::deliverMessage (const juce::String& text)
{
    if (pendingReply)
    {
        const auto reply = std::exchange (pendingReply, nullptr);
        reply (text);
        return;
    }

    // A check asked for elsewhere (the main menu) answers in a window.
    showMessage (text);
}

void VamorEditor::onBadgeClicked()
{
    // The badge opens the alert only while its text starts with "UPDATE"; any other badge text is
    // ignored.
    if (topBar.getBadge().startsWith ("UPDATE"))
        kest::showUpdateAlert (&view, &menuLook, kest::online::UpdateChecker::instance().info());
}

void VamorEditor::showMessage (const juce::String& text)
{
    // Over the scaled canvas: a dialog takes its scale from the component it is
    // made over, and only the canvas carries the UI scale.
    kest::showMessage (&view, &menuLook, "VAMOR", text);
}

//==============================================================================
void VamorEditor::showQuickStart (bool show)
{
    if (! show)
    {
        if (getOpenQuickStart() != nullptr)
            closeOverlay();
        return;
    }

    if (getOpenQuickStart() != nullptr)
        return;

    auto& platform = *vamorProcessor.platform;
    auto tiles = ui::quickStartPanelTiles (ui::factoryBrowserEntries (vamorProcessor.parameters));
    // The tile matching the current preset's name starts selected.
    const auto selected = ui::quickStartSelection (tiles, platform.currentName());

    ui::QuickStartPanel::Callbacks callbacks;
    // Picking a tile loads the factory preset and leaves the quick start open.
    callbacks.onPick = [&platform] (const juce::String& name) { platform.loadFactoryPresetByName (name); };
    callbacks.onBrowseAll = [this]
    {
        // The close and the browser's opening both run on a later turn, outside the quick start's
        // own callback.
        later ([] (VamorEditor& editor)
        {
            editor.closeOverlay();
            editor.showPresetBrowser (true);
        });
    };
    callbacks.onClose = [this]
    {
        later ([] (VamorEditor& editor)
        {
            if (editor.getOpenQuickStart() != nullptr)
                editor.closeOverlay();
        });
    };
    callbacks.getShowAtStartup = [] { return kest::settings::readBool (keys::quickStartAtStartup, kest::settings::defaults::quickStartAtStartup); };
    callbacks.setShowAtStartup = [] (bool on) { kest::settings::write (keys::quickStartAtStartup, on); };

    auto quickStart = std::make_unique<ui::QuickStartPanel> (std::move (tiles), selected, std::move (callbacks),
                                                        loadSvgResource ("wordmark-cream.svg"));
    auto* shown = quickStart.get();
    openOverlay (std::move (quickStart), quickStartCard);

    if (shown->isShowing())
        shown->grabKeyboardFocus();
}

void VamorEditor::showQuickStartAtOpen()
{
    // Once the quick start has been seen, it opens only while the startup option is on. On the
    // first open it is marked seen, the startup option is turned off and the older key is removed,
    // so it shows this once and then only if the user turns the option back on.
    if (kest::settings::readBool (keys::quickStartSeen, kest::settings::defaults::quickStartSeen))
    {
        if (! kest::settings::readBool (keys::quickStartAtStartup, kest::settings::defaults::quickStartAtStartup))
            return;
    }
    else
    {
        // The first open of any editor with this settings file.
        kest::settings::update ([] (juce::PropertySet& settings)
        {
            settings.setValue (keys::quickStartSeen, true);
            settings.setValue (keys::quickStartAtStartup, false);
            settings.removeValue (keys::quickStartShownOnce);
        });
    }

    // The open is deferred, and skipped if another overlay is already showing by then.
    later ([] (VamorEditor& editor)
    {
        if (editor.overlay == nullptr)
            editor.showQuickStart (true);
    });
}
