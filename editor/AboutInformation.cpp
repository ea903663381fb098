/*
 * Fills the about card for VAMOR with its names, logos, version, build, links and accent. The
 * update state and the manual are left as callbacks that run only when the card calls them.
 */
#include "editor/AboutInformation.h"
#include "editor/ControlHelpTexts.h"
#include "editor/UserManual.h"
#include "kit/graphics/Palette.h"
#include "kit/online/MakerWebAddress.h"
#include "kit/online/Product.h"
#include "resources/PanelImages.h"

namespace corvane::ui
{
namespace
{
std::shared_ptr<juce::Drawable> logo (const char* fileName)
{
    // The shared_ptr takes ownership of the pointer it is given, so the info and its copies share
    // each parsed drawable.
    return std::shared_ptr<juce::Drawable> (loadSvgResource (fileName));
}
} // namespace

kest::AboutInfo aboutInfo()
{
    kest::AboutInfo info;
    info.productName = "VAMOR";
    info.subtitle = juce::String::fromUTF8 ("MODEL 27 \xc2\xb7 VCA SLAM COMPRESSOR");
    info.monogram = logo ("monogram-cream.svg");
    info.wordmark = logo ("wordmark-cream.svg");
    info.makerLogo = logo ("kest-horizontal-reversed.svg");
    info.version = kest::online::productVersion;
    info.build = buildNumber();
    info.trademarkLine = "VAMOR and Kest DSP are trademarks of Kest DSP.";
    info.manualUrl = manualWebPage();
    info.webUrl = kest::makerWebAddress;
    info.accent = kest::palette::brick;
    // This is evaluated each time the card asks, so the card sees the update state as it is at
    // that moment.
    info.updateProvider = [] { return kest::currentAboutUpdate(); };
    info.openManual = [] { openUserManual(); };
    return info;
}
} // namespace corvane::ui
