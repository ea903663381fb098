#include "tests/host/overlays/HostOverlaySupport.h"

#include "core/settings/SharedSettings.h"
#include "kit/graphics/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <thread>

namespace vamor::test::hostoverlays
{
namespace
{
juce::PropertiesFile diskView()
{
    return juce::PropertiesFile (kest::settings::folder().getChildFile ("settings.xml"), kest::settings::options());
}
} // namespace

void writeSettingOnDisk (const juce::String& key, const juce::var& value)
{
    auto file = diskView();
    file.setValue (key, value);
    file.saveIfNeeded();
}

juce::var readSettingOnDisk (const juce::String& key)
{
    auto file = diskView();
    return file.containsKey (key) ? juce::var (file.getValue (key)) : juce::var();
}

void serveSilently (LoopbackHttpServer& server)
{
    LoopbackHttpServer::clearProxyEnvironment();
    auto response = LoopbackHttpServer::Response::text ("{}");
    response.stallMs = 60000; // longer than any test
    server.serve ("/updates/vamor.json", response);
    writeSettingOnDisk ("updateUrl", server.url ("/updates/vamor.json"));
}

juce::Point<int> startKeyFillPixel()
{
    // The quick start's 1100 x 470 card is drawn at 0.6978723, centred on the
    // 960 x 340 canvas; its START key lies at (960, 412, 110, 38) on the card.
    constexpr float e = 0.6978723f;
    const float cardX = (960.0f - 1100.0f * e) / 2.0f;
    const float cardY = (340.0f - 470.0f * e) / 2.0f;
    return { juce::roundToInt (cardX + 968.0f * e), juce::roundToInt (cardY + 431.0f * e) };
}

bool isStartKeyFill (juce::Colour pixel)
{
    const auto brick = kest::palette::brick;
    return std::abs (pixel.getRed() - brick.getRed()) <= 12 && std::abs (pixel.getGreen() - brick.getGreen()) <= 12
        && std::abs (pixel.getBlue() - brick.getBlue()) <= 12;
}
double threadRoundTripMs()
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::thread ([] {}).join();
    return juce::Time::getMillisecondCounterHiRes() - started;
}

void expectClosingDidNotWaitForTheCheck (double withCheckMs, double roundTripMs, double withoutCheckMs)
{
    if (withoutCheckMs >= 1000.0 || roundTripMs >= 50.0)
    {
        std::cout << "held up: closing without a check took " << withoutCheckMs << " ms, with it " << withCheckMs
                  << " ms, a thread round trip " << roundTripMs << " ms\n";
        return;
    }
    EXPECT_LT (withCheckMs - withoutCheckMs, closeDeadlineMs)
        << "closing took " << withCheckMs << " ms with the check waiting, " << withoutCheckMs << " ms without";
}
} // namespace vamor::test::hostoverlays
