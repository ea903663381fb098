/*
 * Counts open menus that want tips and keeps one ownerless tooltip window while the count is above
 * zero; whileOpen raises it, the wrapped callback lowers it.
 */
#include "kit/menus/MenuTooltips.h"

namespace kest
{
MenuTooltips::MenuTooltips (juce::LookAndFeel& tooltipLook, int delayMs)
    : look (tooltipLook), delay (delayMs)
{
}

MenuTooltips::~MenuTooltips()
{
    if (window != nullptr)
        window->setLookAndFeel (nullptr);
}

std::function<void (int)> MenuTooltips::whileOpen (bool on, std::function<void (int)> onResult)
{
    if (! on)
        return onResult;

    if (openMenus++ == 0)
    {
        window = std::make_unique<juce::TooltipWindow> (nullptr, delay);
        window->setLookAndFeel (&look);
    }

    // The weak reference lets a callback arriving after this object is gone skip the count yet
    // still pass the result on.
    return [owner = juce::WeakReference<MenuTooltips> (this), onResult = std::move (onResult)] (int result)
    {
        if (auto* tips = owner.get())
            tips->menuClosed();

        if (onResult)
            onResult (result);
    };
}

void MenuTooltips::menuClosed()
{
    if (openMenus > 0 && --openMenus == 0)
    {
        window->setLookAndFeel (nullptr);
        window.reset();
    }
}
} // namespace kest
