#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kest
{
// The update state as the about card shows it.
struct AboutUpdate
{
    int state = 0;       // 0 no result yet, 1 up to date, 2 update available, 3 check failed
    juce::String latest; // the advertised version when state is 2
};

// What the product tells the about card. Empty callbacks: see each member.
struct AboutInfo
{
    juce::String productName; // drawn when there is no wordmark
    juce::String subtitle;
    std::shared_ptr<juce::Drawable> monogram;  // may be null
    std::shared_ptr<juce::Drawable> wordmark;  // may be null
    std::shared_ptr<juce::Drawable> makerLogo; // may be null
    juce::String version;
    int build = 0; // shown only when above 0
    juce::String trademarkLine;
    juce::String manualUrl; // opened when openManual is empty
    juce::String webUrl;
    juce::Colour accent; // the check key's fill
    std::function<AboutUpdate()> updateProvider;                           // empty: state 0
    std::function<void()> openManual;                                      // empty: open manualUrl
    std::function<void (std::function<void (const juce::String&)>)> checkNow; // empty: the check key does nothing
};

// The process-wide update checker's state, as the card needs it.
AboutUpdate currentAboutUpdate();
} // namespace kest
