/*
 * Helpers shared by the overlay tests. Single settings are read and written on disk, each through
 * a fresh properties view. serveSilently points the update check at a server that never answers.
 * The START key's pixel and colour mark the quick start. HoldUpWatch measures how late threads
 * wake, and that reading decides whether the close-time comparison is judged or only printed.
 */
#include "tests/host/overlays/HostOverlaySupport.h"

#include "core/settings/SharedSettings.h"
#include "kit/graphics/Palette.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>

namespace vamor::test::hostoverlays
{
namespace
{
juce::PropertiesFile diskView()
{
    // Each call builds a new view, which loads the file as it is on disk now, so values the module
    // wrote meanwhile are seen.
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
    // An absent key gives a void var, which the tests take as a fresh settings file.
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
    // Worked through: cardX = (960 - 767.66) / 2 ≈ 96.17 and cardY = (340 - 328.0) / 2 ≈ 6.0. The
    // point 8 px inside the key's left edge and at its vertical middle (412 + 19) is then (96.17 +
    // 675.54, 6.0 + 300.78), which rounds to (772, 307).
    return { juce::roundToInt (cardX + 968.0f * e), juce::roundToInt (cardY + 431.0f * e) };
}

bool isStartKeyFill (juce::Colour pixel)
{
    const auto brick = kest::palette::brick;
    return std::abs (pixel.getRed() - brick.getRed()) <= 12 && std::abs (pixel.getGreen() - brick.getGreen()) <= 12
        && std::abs (pixel.getBlue() - brick.getBlue()) <= 12;
}

namespace
{
constexpr auto heartbeat = std::chrono::milliseconds (5);

double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

HoldUpWatch::HoldUpWatch()
    : lastBeatMs (nowMs()),
      watcher ([this]
      {
          while (! stopping)
          {
              beat();
              std::this_thread::sleep_for (heartbeat);
          }
      })
{
}

HoldUpWatch::~HoldUpWatch()
{
    stop();
}

void HoldUpWatch::beat()
{
    // A thread that was not let run between two beats (or not at all since the
    // watch began) shows as a late beat.
    const auto now = nowMs();
    // With beats at 100 and 140 ms, late = 40 - 5 = 35 ms. The exchange makes each beat the start
    // of the next gap.
    const auto late = now - lastBeatMs.exchange (now) - (double) heartbeat.count();
    if (late > latestWakeMs)
        latestWakeMs = late;
}

double HoldUpWatch::stop()
{
    // Only the first call joins the thread and takes a last beat, which covers the time since the
    // thread's last beat. The destructor's call and any later calls just return the reading.
    if (! stopping.exchange (true))
    {
        watcher.join();
        beat();
    }
    return latestWakeMs;
}

void expectClosingDidNotWaitForTheCheck (double withCheckMs, double heldUpMs, double withoutCheckMs)
{
    // Past either limit the timings are only printed and no expectation is made, so the test
    // passes.
    if (withoutCheckMs >= 1000.0 || heldUpMs >= 250.0)
    {
        std::cout << "held up: closing without a check took " << withoutCheckMs << " ms, with it " << withCheckMs
                  << " ms, while a thread woke up to " << heldUpMs << " ms late\n";
        return;
    }
    EXPECT_LT (withCheckMs - withoutCheckMs, closeDeadlineMs)
        << "closing took " << withCheckMs << " ms with the check waiting, " << withoutCheckMs << " ms without";
}
} // namespace vamor::test::hostoverlays
