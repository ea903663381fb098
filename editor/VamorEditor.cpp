#include "editor/VamorEditor.h"
#include "editor/ControlHelpTexts.h"
#include "editor/UiScale.h"
#include "core/VamorProcessor.h"
#include "core/settings/SharedSettings.h"
#include "kit/dialogs/Dialogs.h"
#include "kit/graphics/AccentColour.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "kit/threads/JoinedThread.h"
#include "kit/online/UpdateTexts.h"
#include "resources/PanelImageSets.h"

#include <cmath>

namespace ui = corvane::ui;

VamorEditor::View::View()
{
    setOpaque (true);
}

void VamorEditor::View::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

std::function<void()> VamorEditor::act (VamorEditor& editor, std::function<void (VamorEditor&)> fn)
{
    return [safe = juce::Component::SafePointer<VamorEditor> (&editor), fn = std::move (fn)]
    {
        if (auto* e = safe.getComponent())
            fn (*e);
    };
}

void VamorEditor::later (std::function<void (VamorEditor&)> fn)
{
    juce::MessageManager::callAsync (act (*this, std::move (fn)));
}

VamorEditor::VamorEditor (VamorProcessor& p)
    : juce::AudioProcessorEditor (p),
      vamorProcessor (p),
      panel (p, [] (const juce::String& id) { return ui::controlHelpText (id); })
{
    kest::setAccentColour (kest::palette::brick);

    if (&getLookAndFeel() != &menuLook)
        setLookAndFeel (&menuLook);
    juce::LookAndFeel::setDefaultLookAndFeel (&menuLook);

    setTooltipsEnabled (kest::settings::readBool (kest::settings::keys::tooltips, kest::settings::defaults::tooltips));

    topBar.setLogos (loadSvgResource ("monogram-cream.svg"), loadSvgResource ("wordmark-cream.svg"));

    auto& platform = *vamorProcessor.platform;
    topBar.onPrev = [&platform] { platform.step (-1); };
    topBar.onNext = [&platform] { platform.step (1); };
    topBar.onDefault = [&platform] { platform.loadFactoryPreset (0, false); };
    topBar.onSave = [this] { saveCurrentPreset(); };
    topBar.onSaveAs = [this] { showSaveAs(); };
    topBar.onUndo = [&platform] { platform.undo(); };
    topBar.onRedo = [&platform] { platform.redo(); };
    topBar.onSlot = [&platform] (int slot) { platform.selectSlot (juce::jlimit (0, 1, slot)); };
    topBar.onCopy = [this, &platform]
    {
        platform.copySlotToOther();
        topBar.showCopied();
    };
    topBar.onMenu = [this] { showMainMenu(); };
    topBar.onPresets = [this] { showPresetBrowser (getOpenBrowser() == nullptr); };
    topBar.onBadge = [this] { onBadgeClicked(); };
    panel.onControlMenu = [this] (const juce::String& id) { showControlMenu (id); };
    panel.onLogoClick = [this] { showQuickStart (true); };

    viewport.setViewedComponent (&panel, false);
    viewport.setScrollBarsShown (true, false, false, false);

    view.addAndMakeVisible (topBar);
    view.addAndMakeVisible (viewport);
    addAndMakeVisible (view);

    platform.changes().addChangeListener (this);
    vamorProcessor.undoManager.addChangeListener (this);
    platform.midiLearn().addChangeListener (this);

    editorLink.onUpdateStateChanged = [this]
    {
        refreshTopBar();
        if (auto* about = getOpenAbout())
            about->refresh();
    };
    editorLink.onUpdateAvailable = [this] (const kest::online::UpdateInfo& info) { showUpdateAvailable (info); };
    editorLink.onStatusMessage = [this] (const juce::String& text) { deliverMessage (text); };

    setWantsKeyboardFocus (true);
    // The host may resize; the corner grip is the editor's own, as the
    // framework's does not grow with the window.
    setResizable (true, false);
    layoutChildren();
    grip = std::make_unique<ui::ResizeGrip> (*this, getConstrainer());
    addAndMakeVisible (*grip);
    // The size limits have already set the smallest size: a stored scale at
    // that size changes nothing below, and so calls no resized() to place it.
    grip->place (getLocalBounds(), (float) getWidth() / (float) ui::canvasWidth);
    applyUiScale (platform.uiScale(), true);

    // The first paint finds its images decoded, in parallel rather than one
    // by one, the fonts loaded and the top bar's lit background made. The
    // first loading of the fonts in a process (the seven faces, and
    // fontconfig's search for the symbol face) takes about as long as the
    // images, so it runs beside them, and the background after it.
    // Joined on every way out of here; without it the first paint does this work.
    kest::JoinedThread beside ("Editor fonts", [this, scale = deviceScale()]
    {
        kest::typefaceCache();
        kest::symbolFont (10.0f);
        topBar.prepareBackground (scale);
    });
    decodePanelImageSet (panel.imagesForPaint (paintsLargeImages()), paintsLargeImages());
    beside.join();

    refreshTopBar();
    refreshMidiBadges();
    editorLink.opened();
    startTimer (33);
    showQuickStartAtOpen();
}

VamorEditor::~VamorEditor()
{
    stopTimer();

    // Its rows would act on a window that is gone; the framework deletes it later.
    if (auto* menu = openMenu.getComponent(); menu != nullptr && menu->isCurrentlyModal (false))
        kest::closeModalWindow (*menu);

    // The listen modes make sense only while someone watches the panel.
    vamorProcessor.clearListenModes();

    auto& platform = *vamorProcessor.platform;
    platform.changes().removeChangeListener (this);
    vamorProcessor.undoManager.removeChangeListener (this);
    platform.midiLearn().removeChangeListener (this);

    closeOverlay();
    // Their answers would reach a window that is gone; they use its look.
    closeFileChooser();
    kest::dismissDialogs (&view);
    kest::dismissDialogs (this);

    if (tooltipWindow != nullptr)
    {
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
    }

    // A later editor's look that became the default stays.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &menuLook)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

//==============================================================================
void VamorEditor::layoutChildren()
{
    view.setBounds (0, 0, ui::canvasWidth, ui::canvasHeight);
    topBar.setBounds (0, 0, ui::canvasWidth, 40);
    viewport.setBounds (0, 40, ui::canvasWidth, 300);
    panel.setSize (ui::canvasWidth, 300);

    const juce::ScopedValueSetter<bool> layout (inLayout, true);
    const auto smallest = ui::canvasSizeAt (ui::minUiScale);
    const auto largest = ui::canvasSizeAt (ui::maxUiScale);
    setResizeLimits (smallest.x, smallest.y, largest.x, largest.y);
    getConstrainer()->setFixedAspectRatio ((double) ui::canvasWidth / (double) ui::canvasHeight);
}

void VamorEditor::resized()
{
    if (getWidth() <= 0)
        return;

    const auto a = (float) getWidth() / (float) ui::canvasWidth;
    view.setTransform (juce::AffineTransform::scale (a));
    if (grip != nullptr)
        grip->place (getLocalBounds(), a);

    if (inLayout || std::abs (a - uiScale) <= 1.0e-4f)
        return;

    // The user or the host resized the window: that is the new scale.
    uiScale = a;
    vamorProcessor.platform->setUiScale (a);
}

juce::Rectangle<int> VamorEditor::displayUserArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1920, 1040);
}

void VamorEditor::applyUiScale (float scale, bool checkDisplay)
{
    auto s = ui::clampUiScale (scale);

    if (checkDisplay && s > 1.0f)
        s = ui::fitUiScale (s, displayUserArea());

    uiScale = s;
    view.setTransform (juce::AffineTransform::scale (s));

    const juce::ScopedValueSetter<bool> layout (inLayout, true);
    const auto size = ui::canvasSizeAt (s);
    setBounds (getX(), getY(), size.x, size.y);
    view.repaint();
}

void VamorEditor::parentHierarchyChanged()
{
    // Construction measured the main display; the window may open on another.
    if (! scaledForWindow && getPeer() != nullptr)
    {
        scaledForWindow = true;
        later ([] (VamorEditor& editor)
        {
            if (editor.isShowing())
                editor.applyUiScale (editor.uiScale, true);
        });
    }

    // The peer's own scale factor stays as the framework sets it: JUCE 7's
    // Linux peer follows the display and takes no custom factor.
}

void VamorEditor::paint (juce::Graphics& g)
{
    g.fillAll (menuLook.isColourSpecified (juce::ResizableWindow::backgroundColourId)
                   ? menuLook.findColour (juce::ResizableWindow::backgroundColourId)
                   : juce::Colours::black);
}

//==============================================================================
bool VamorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown())
        return false;

    auto& platform = *vamorProcessor.platform;
    const auto shift = mods.isShiftDown();

    switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()))
    {
        case 'Z':
            if (shift)
                platform.redo();
            else
                platform.undo();
            return true;

        case 'Y':
            if (shift)
                return false;
            platform.redo();
            return true;

        case 'C':
            // Ctrl+C alone stays the host's.
            if (! shift)
                return false;
            platform.copySlotToOther();
            topBar.showCopied();
            return true;

        default:
            return false;
    }
}

//==============================================================================
void VamorEditor::timerCallback()
{
    ++tickCount;

    // The armed control's pulsing outline is the panel's own: it repaints just
    // that outline on its frame timer.

    if (tickCount % 8 == 0)
        refreshTopBar();

    tellSettingsNews();

    // Once the window has settled, the other scale's images are decoded off
    // the message thread: the blurred pictures under the cards and overlays
    // are taken at 100 % (from the small images, which a window above 100 %
    // never painted), and a host or the size menu may switch the scale.
    if (tickCount == otherImagesTick)
        decodePanelImageSetInBackground (panel.imagesForPaint (! paintsLargeImages()), ! paintsLargeImages());
}

void VamorEditor::tellSettingsNews()
{
    // Once for a run of failed saves, once for a damaged file that was replaced, and once
    // for changes not kept (too large for the file), by the first window on screen to see
    // it: a change that could not be saved still holds in memory, so the user can keep
    // working. One message a tick; the others wait for the next.
    // isShowing asks the window system (a round trip on Linux): only when there is news.
    if (! kest::settings::hasSomethingToTell() || ! isShowing())
        return;

    if (const auto why = kest::settings::takeSaveFailure(); why.isNotEmpty())
        showMessage ("Settings could not be saved: " + why + ". Your changes stay in effect until the host is closed.");
    else if (const auto refused = kest::settings::takeRefusal(); refused.isNotEmpty())
        showMessage ("A settings change was not kept: " + refused + ".");
    else if (const auto copy = kest::settings::takeDamagedCopy(); copy != juce::File())
        showMessage ("The settings file was damaged and could not be read, so it has been replaced. The damaged file is kept beside it as "
                     + copy.getFileName() + ".");
}

float VamorEditor::deviceScale() const
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return uiScale * (display != nullptr ? (float) display->scale : 1.0f) * juce::Desktop::getInstance().getGlobalScaleFactor();
}

void VamorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &vamorProcessor.platform->midiLearn())
    {
        refreshMidiBadges();
        return;
    }

    refreshTopBar();

    // A load, a save or a restore changes what the open browser lists (recent presets, files).
    if (source == &vamorProcessor.platform->changes())
        refreshPresetBrowser();
}

void VamorEditor::showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options)
{
    menu.setLookAndFeel (&menuLook);
    menu.showMenuAsync (options, menuTips.whileOpen (tooltipWindow != nullptr));
    // The menu's window is made and made modal before showMenuAsync returns.
    if (auto* window = juce::Component::getCurrentlyModalComponent(); window != nullptr && &window->getLookAndFeel() == &menuLook)
        openMenu = window;
}

void VamorEditor::setTooltipsEnabled (bool on)
{
    if (on && tooltipWindow == nullptr)
    {
        // Inside the scaled canvas, so a tip is as large as the controls it explains.
        tooltipWindow = std::make_unique<juce::TooltipWindow> (&view, 700);
        if (&tooltipWindow->getLookAndFeel() != &tooltipLook)
            tooltipWindow->setLookAndFeel (&tooltipLook);
        tooltipWindow->setAlwaysOnTop (true);
    }
    else if (! on && tooltipWindow != nullptr)
    {
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
    }
}

void VamorEditor::refreshTopBar()
{
    auto& platform = *vamorProcessor.platform;

    juce::String bank ("FACTORY");
    if (platform.currentBank() == corvane::PresetBank::user)
        bank = "USER";
    else if (platform.currentBank() == corvane::PresetBank::file)
        bank = "FILE";

    topBar.setPresetName (platform.currentName(), bank);
    topBar.setUndoRedo (platform.canUndo(), platform.canRedo());
    topBar.setSlot (platform.activeSlot(), platform.copyDirectionText());
    topBar.setBadge (kest::online::updateBadgeText());
}

void VamorEditor::refreshMidiBadges()
{
    const auto& map = vamorProcessor.platform->midiLearn();
    panel.setLearnState (map.learnTargetId(), map.mappings());
}
