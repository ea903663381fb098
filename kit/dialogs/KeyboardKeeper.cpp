/*
 * Listens to every desktop focus change while the keeper lives. It calls takeFocus when the newly
 * focused component lies within a sibling that sits behind the cover.
 */
#include "kit/dialogs/KeyboardKeeper.h"

namespace kest
{
KeyboardKeeper::KeyboardKeeper (juce::Component& coverToKeep, std::function<void()> takeFocusFn)
    : cover (coverToKeep), takeFocus (std::move (takeFocusFn))
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardKeeper::~KeyboardKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KeyboardKeeper::globalFocusChanged (juce::Component* focused)
{
    auto* parent = cover.getParentComponent();
    // Ignores a hidden or detached cover, and focus that is inside the cover, on the parent itself
    // or outside the parent.
    if (focused == nullptr || parent == nullptr || ! cover.isShowing() || focused == &cover
        || cover.isParentOf (focused) || ! parent->isParentOf (focused))
        return;

    // The parent's child that holds the focused component.
    auto* holder = focused;
    // Ends because the guard made parent an ancestor of focused.
    while (holder->getParentComponent() != parent)
        holder = holder->getParentComponent();

    // A lower child index is painted behind the cover.
    if (parent->getIndexOfChildComponent (holder) < parent->getIndexOfChildComponent (&cover))
        takeFocus();
}
} // namespace kest
