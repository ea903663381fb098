/*
 * Notes the focused component at construction. giveBack hands focus back to it, or else to the
 * fallback's nearest self-or-ancestor that wants focus, skipping hidden targets and any inside the
 * closing window.
 */
#include "kit/dialogs/KeyboardReturn.h"

namespace kest
{
namespace
{
bool within (const juce::Component* window, const juce::Component* c)
{
    return window != nullptr && (c == window || window->isParentOf (c));
}

// Null when nothing up the chain wants focus.
juce::Component* nearestTaker (juce::Component* c)
{
    while (c != nullptr && ! c->getWantsKeyboardFocus())
        c = c->getParentComponent();
    return c;
}
} // namespace

KeyboardReturn::KeyboardReturn (juce::Component* fallbackComponent)
    : holder (juce::Component::getCurrentlyFocusedComponent()),
      fallback (fallbackComponent)
{
}

void KeyboardReturn::giveBack (const juce::Component* closing) const
{
    // Leaves focus alone once it has moved somewhere outside the closing window.
    if (auto* now = juce::Component::getCurrentlyFocusedComponent(); now != nullptr && ! within (closing, now))
        return;

    for (auto* target : { holder.getComponent(), nearestTaker (fallback.getComponent()) })
    {
        if (target != nullptr && target->isShowing() && ! within (closing, target))
        {
            target->grabKeyboardFocus();
            return;
        }
    }
}
} // namespace kest
