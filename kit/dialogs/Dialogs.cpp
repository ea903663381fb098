#include "kit/dialogs/Dialogs.h"
#include "kit/dialogs/KeyboardReturn.h"
#include "kit/files/DownloadLink.h"
#include "kit/files/OpenExternally.h"
#include "kit/look/AlertLook.h"
#include "kit/online/UpdateTexts.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kest
{
namespace
{
const juce::KeyPress returnKey { juce::KeyPress::returnKey };
const juce::KeyPress escapeKey { juce::KeyPress::escapeKey };

// Ties one dialog to its parent: the dialog closes when the parent goes, and the
// watch goes with the dialog.
class Watch : private juce::ComponentListener
{
public:
    Watch (juce::AlertWindow& w, juce::Component& p) : window (&w), parent (&p)
    {
        w.addComponentListener (this);
        p.addComponentListener (this);
    }

    ~Watch() override
    {
        if (window != nullptr)
            window->removeComponentListener (this);
        if (parent != nullptr)
            parent->removeComponentListener (this);
    }

    bool isOver (const juce::Component* p) const { return parent != nullptr && parent.getComponent() == p; }
    juce::AlertWindow* getWindow() const { return window.getComponent(); }

    void close()
    {
        if (auto* w = window.getComponent())
            closeModalWindow (*w);
    }

private:
    void componentBeingDeleted (juce::Component& c) override;

    juce::Component::SafePointer<juce::AlertWindow> window;
    juce::Component::SafePointer<juce::Component> parent;
};

std::vector<std::unique_ptr<Watch>>& watches()
{
    static std::vector<std::unique_ptr<Watch>> all;
    return all;
}

void Watch::componentBeingDeleted (juce::Component& c)
{
    if (&c == parent.getComponent())
    {
        c.removeComponentListener (this);
        parent = nullptr;
        close();
        return;
    }

    // The dialog itself is going: so is its watch.
    c.removeComponentListener (this);
    window = nullptr;
    auto& all = watches();
    all.erase (std::remove_if (all.begin(), all.end(), [this] (const auto& w) { return w.get() == this; }), all.end());
}

// Gives the keyboard back before the dialog's own follow-up runs, which may
// take it elsewhere (a card it opens, another dialog).
class ResultCallback : public juce::ModalComponentManager::Callback
{
public:
    ResultCallback (juce::AlertWindow& w, juce::Component* parent, std::function<void (int)> f)
        : window (&w), keyboard (parent), fn (std::move (f))
    {
    }

    void modalStateFinished (int result) override
    {
        keyboard.giveBack (window.getComponent());
        if (fn)
            fn (result);
    }

private:
    juce::Component::SafePointer<juce::AlertWindow> window;
    KeyboardReturn keyboard;
    std::function<void (int)> fn;
};

} // namespace

void showDialog (juce::AlertWindow* window, juce::Component* parent, std::function<void (int)> onResult)
{
    // Made before the window takes the keyboard, to note who had it.
    auto* callback = new ResultCallback (*window, parent, std::move (onResult));
    window->enterModalState (true, callback, true);
}

void neverFocusButton (juce::AlertWindow& window, const juce::String& buttonText)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == buttonText)
            button->setWantsKeyboardFocus (false);
}

juce::AlertWindow* makeAlertWindow (juce::Component* parent, juce::LookAndFeel* lookAndFeel,
                                    const juce::String& title, const juce::String& message)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parent);
    window->getProperties().set (alertMessageProperty, message); // for the kit's look to lay out
    if (lookAndFeel != nullptr)
        window->setLookAndFeel (lookAndFeel);
    if (parent != nullptr)
        watches().push_back (std::make_unique<Watch> (*window, *parent));
    return window;
}

void showMessage (juce::Component* parent, juce::LookAndFeel* lookAndFeel,
                  const juce::String& title, const juce::String& message)
{
    auto* window = makeAlertWindow (parent, lookAndFeel, title, message);
    window->addButton ("OK", 0, returnKey, escapeKey);
    showDialog (window, parent, {});
}

void askYesNo (juce::Component* parent, juce::LookAndFeel* lookAndFeel,
               const juce::String& title, const juce::String& message,
               const juce::String& yesText, const juce::String& noText, std::function<void()> onYes,
               ReturnAnswers returnAnswers)
{
    auto* window = makeAlertWindow (parent, lookAndFeel, title, message);
    if (returnAnswers == ReturnAnswers::yes)
    {
        window->addButton (yesText, 1, returnKey);
        window->addButton (noText, 0, escapeKey);
    }
    else
    {
        window->addButton (yesText, 1);
        window->addButton (noText, 0, returnKey, escapeKey);
        neverFocusButton (*window, yesText);
    }
    showDialog (window, parent, [onYes = std::move (onYes)] (int result)
    {
        if (result == 1 && onYes)
            onYes();
    });
}

void showUpdateAlert (juce::Component* parent, juce::LookAndFeel* lookAndFeel, const online::UpdateInfo& info)
{
    auto* window = makeAlertWindow (parent, lookAndFeel, "Update available", online::updateAlertText (info));
    const bool downloadable = isDownloadLink (info);
    if (downloadable)
        window->addButton ("DOWNLOAD", 1, returnKey);
    window->addButton ("LATER", 0, escapeKey);

    showDialog (window, parent, [address = info.download, downloadable] (int result)
    {
        if (result == 1 && downloadable)
            openExternally (address);
    });
}

void closeModalWindow (juce::Component& window)
{
    window.exitModalState (0);
    window.setVisible (false);
    // Until the framework deletes it, an alert keeps a plain pointer to the
    // component it was shown over and lays itself out around it on every look
    // change sent to the desktop (another editor opening sets the default
    // look): off the desktop, none reaches it.
    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}

void dismissDialogs (juce::Component* parent)
{
    if (parent == nullptr)
        return;

    for (auto* window : openDialogs (parent))
        for (auto& w : watches())
            if (w->getWindow() == window)
                w->close();
}

juce::Array<juce::AlertWindow*> openDialogs (juce::Component* parent)
{
    juce::Array<juce::AlertWindow*> result;
    // A dismissed window lingers until the modal manager deletes it: not open any more.
    for (auto& w : watches())
        if (auto* window = w->getWindow(); window != nullptr && w->isOver (parent) && window->isCurrentlyModal (false))
            result.add (window);
    return result;
}
} // namespace kest
