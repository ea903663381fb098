/*
 * Tests the about card's layout arithmetic, its version and updates rows, the check-for-updates
 * flow and how its manual and web keys open addresses. Layout is checked both through the static
 * layoutFor and through the key bounds of a sized card, and row texts come from AboutInfo fields
 * and callbacks that each case sets. Key clicks arrive as messages, so every click is followed by
 * dispatching pending messages before anything is asserted. The last test drives the process-wide
 * UpdateChecker instance, so it saves its fetch and key and puts them back, with state reset to 0,
 * when it ends.
 */
#include "kit/about/AboutCard.h"
#include "kit/files/OpenExternally.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "kit/online/UpdateChecker.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/signing/UpdateSigning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Separator between the version text and "64-bit" in the version row, built from UTF-8 so the
// expected strings compare equal to the card's own.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// Base info for every test: version 1.1.3, build 30, no update provider, no checkNow and no manual
// address; tests copy it and change single fields.
kest::AboutInfo plainInfo()
{
    kest::AboutInfo info;
    info.productName = "VAMOR";
    info.version = "1.1.3";
    info.build = 30;
    info.webUrl = "https://kestdsp.example";
    info.accent = kest::palette::brick;
    return info;
}

// Button clicks arrive as a message.
void click (juce::Button& key)
{
    key.triggerClick();
    vamor::test::dispatchPendingMessages();
}

// Expected key width, mirroring the card: the text's width in the key font, rounded up to whole
// pixels, plus 40 px of padding, so bounds can be compared exactly.
int keyWidth (const juce::String& text)
{
    return (int) std::ceil (kest::makeFont (2, 14.0f, 0.08f).getStringWidthFloat (text)) + 40;
}
} // namespace

TEST (AboutCard, LaysOutTheRightColumnOfAFullSizeCard)
{
    // Traced from the cases below: rowsTop = 52 + (420 - 36 * 2 - 218) / 2 = 117, keysY = 117 + 72
    // + 28 = 217, and textWidth = 960 - 380 - 36 = 544.
    const auto layout = kest::AboutCard::layoutFor (960, 420, 2);
    EXPECT_EQ (layout.textX, 380);
    EXPECT_EQ (layout.textWidth, 544);
    EXPECT_FLOAT_EQ (layout.labelWidth, 0.34f * 544.0f);
    EXPECT_EQ (layout.rowsTop, 117); // rows at 117 and 153
    EXPECT_EQ (layout.keysY, 217);
    EXPECT_EQ (layout.footerTop, 336); // lines at 336, 354, 372; the rule above them at 324

    kest::AboutCard card (plainInfo());
    card.setSize (960, 420);
    ASSERT_EQ (card.getRows().size(), 2u);

    // Keys run left to right from the text column's x at keysY, 36 px high and 10 px apart; x
    // advances by each key's actual width so a wrong width shows only on that key.
    int x = 380;
    for (auto* key : { &card.getCheckKey(), &card.getManualKey(), &card.getWebKey() })
    {
        EXPECT_EQ (key->getBounds(), juce::Rectangle<int> (x, 217, keyWidth (key->getButtonText()), 36)) << key->getButtonText();
        x += key->getWidth() + 10;
    }
}

TEST (AboutCard, ShortCardsAndNarrowCardsKeepTheirFloor)
{
    struct Case
    {
        int width, height, rows;
        int rowsTop, textWidth;
    };
    // rowsTop is 52 plus half of the spare height (height - 36 per row - 218), truncated toward
    // zero and never below 52; textWidth is what is left after x 380 and a 36 px margin, never
    // below 0 (400 - 380 - 36 is negative, so 0).
    const Case cases[] = {
        { 960, 290, 2, 52, 544 },  // (290 - 72 - 218) / 2 = 0
        { 960, 289, 2, 52, 544 },  // -1 / 2 truncates to 0
        { 960, 100, 2, 52, 544 },  // far below
        { 960, 293, 2, 53, 544 },  // 3 / 2 = 1
        { 960, 420, 0, 153, 544 }, // no rows
        { 400, 420, 2, 117, 0 },   // 20 px of text column, less the 36 margin
        { 0, 0, 2, 52, 0 },
    };

    for (const auto& c : cases)
    {
        const auto layout = kest::AboutCard::layoutFor (c.width, c.height, c.rows);
        EXPECT_EQ (layout.rowsTop, c.rowsTop) << c.width << " x " << c.height;
        EXPECT_EQ (layout.textWidth, c.textWidth) << c.width << " x " << c.height;
        // Whatever the floor did, the keys sit 28 px below the last of the 36 px rows.
        EXPECT_EQ (layout.keysY, c.rowsTop + 36 * c.rows + 28);
    }

    kest::AboutCard card (plainInfo());
    card.setSize (960, 200);
    // A real card 200 px high takes the floored layout: 52 + 2 * 36 + 28 = 152.
    EXPECT_EQ (card.getCheckKey().getY(), 52 + 72 + 28);
}

TEST (AboutCard, VersionRowShowsTheBuildOnlyWhenThereIsOne)
{
    // The build is shown in parentheses only when it is positive; 0 and negative builds give the
    // bare version.
    const std::pair<int, juce::String> cases[] = {
        { 30, "1.1.3 (build 30)" + dot + "64-bit" },
        { 1, "1.1.3 (build 1)" + dot + "64-bit" },
        { 0, "1.1.3" + dot + "64-bit" },
        { -4, "1.1.3" + dot + "64-bit" },
    };

    for (const auto& [build, text] : cases)
    {
        auto info = plainInfo();
        info.build = build;
        kest::AboutCard card (std::move (info));
        EXPECT_EQ (card.getRows()[0].label, "Version");
        EXPECT_EQ (card.getRows()[0].value, text);
        EXPECT_FALSE (card.getRows()[0].highlight);
    }
}

TEST (AboutCard, UpdatesRowFollowsTheProviderTheCheckAndItsReply)
{
    struct Case
    {
        int state;
        juce::String latest, reply;
        bool checking;
        juce::String shown;
        bool highlight;
    };
    // Provider states: 0 not checked, 1 up to date, 2 a newer version (the only highlighted row,
    // naming latest), 3 failed; an unknown state such as 7 reads as 0. A reply's text shows only
    // while the provider says 0, and "Checking..." beats every state while a check is outstanding.
    const Case cases[] = {
        { 0, "", "", false, "Not checked", false },
        { 0, "", "x", false, "x", false },
        { 1, "", "x", false, "Up to date", false },
        { 2, "1.2.0", "", false, "Version 1.2.0 available", true },
        { 3, "", "", false, "Could not check", false },
        { 7, "", "", false, "Not checked", false },
        { 0, "", "", true, "Checking...", false },
        { 2, "1.2.0", "", true, "Checking...", false },
        { 3, "", "", true, "Checking...", false },
    };

    for (const auto& c : cases)
    {
        auto info = plainInfo();
        // The lambda holds the case by reference; the card calls it only while the loop's case is
        // still alive.
        info.updateProvider = [&c] { return kest::AboutUpdate { c.state, c.latest }; };
        std::function<void (const juce::String&)> reply;
        // checkNow only stores the reply callback, so the test decides whether the check ends;
        // leaving it unanswered keeps the card checking, its key off.
        info.checkNow = [&reply] (std::function<void (const juce::String&)> r) { reply = std::move (r); };

        kest::AboutCard card (std::move (info));
        card.checkForUpdates();
        ASSERT_TRUE (reply != nullptr);
        if (! c.checking)
            reply (c.reply);

        EXPECT_EQ (card.getRows()[1].label, "Updates");
        EXPECT_EQ (card.getRows()[1].value, c.shown) << c.state << " " << c.reply << " " << c.checking;
        EXPECT_EQ (card.getRows()[1].highlight, c.highlight);
        EXPECT_EQ (card.getCheckKey().isEnabled(), ! c.checking);
    }

    // With no updateProvider set the card behaves as for state 0.
    kest::AboutCard unchecked (plainInfo()); // no provider: state 0
    EXPECT_EQ (unchecked.getRows()[1].value, "Not checked");
}

TEST (AboutCard, TheCheckKeyWaitsForItsReplyAndALateReplyIsDropped)
{
    int checks = 0;
    std::function<void (const juce::String&)> reply;
    auto info = plainInfo();
    info.checkNow = [&] (std::function<void (const juce::String&)> r)
    {
        ++checks;
        reply = std::move (r);
    };

    // Held through unique_ptr so the card can be destroyed while the stored reply callback still
    // exists.
    auto card = std::make_unique<kest::AboutCard> (std::move (info));
    card->setSize (960, 420);
    click (card->getCheckKey());
    // A second request while the first is outstanding: the key is disabled and checkForUpdates
    // itself also refuses, so checks stays at 1.
    card->checkForUpdates(); // the key is off, and the flow refuses too
    EXPECT_EQ (checks, 1);
    EXPECT_TRUE (card->isChecking());
    EXPECT_FALSE (card->getCheckKey().isEnabled());

    reply ("You have the latest version.");
    EXPECT_FALSE (card->isChecking());
    EXPECT_TRUE (card->getCheckKey().isEnabled());
    EXPECT_EQ (card->getRows()[1].value, "You have the latest version.");

    card->checkForUpdates(); // a new check clears the old reply
    EXPECT_EQ (checks, 2);
    EXPECT_EQ (card->getRows()[1].value, "Checking...");

    // The reply callback outlives the card; calling it afterwards must not reach the destroyed
    // card, and getting past it without a crash is the pass.
    card.reset();
    reply ("too late"); // the card has gone: nothing happens
    SUCCEED();

    auto noCheck = plainInfo(); // no checkNow: the key does nothing
    kest::AboutCard idle (std::move (noCheck));
    idle.checkForUpdates();
    EXPECT_FALSE (idle.isChecking());
    EXPECT_EQ (idle.getRows()[1].value, "Not checked");
}

TEST (AboutCard, KeysAreAsWideAsTheirTextPlusFortyWhateverTheCard)
{
    kest::AboutCard card (plainInfo());
    EXPECT_EQ (card.getCheckKey().getButtonText(), "CHECK FOR UPDATES");
    EXPECT_EQ (card.getManualKey().getButtonText(), "MANUAL");
    // The web key shows the web address without its scheme, in capitals.
    EXPECT_EQ (card.getWebKey().getButtonText(), "KESTDSP.EXAMPLE");
    EXPECT_EQ (card.getCheckKey().getTooltip(), "Look for a newer version now");
    EXPECT_EQ (card.getManualKey().getTooltip(), "Open the user manual");
    EXPECT_EQ (card.getWebKey().getTooltip(), "Open kestdsp.example in your browser");

    // A card narrower than its keys: they keep their widths and run past its edge.
    card.setSize (420, 420);
    EXPECT_EQ (card.getCheckKey().getBounds(), juce::Rectangle<int> (380, 217, keyWidth ("CHECK FOR UPDATES"), 36));
    // Right edge of the last key: the start at 380, the three key widths and two 10 px gaps.
    EXPECT_EQ (card.getWebKey().getRight(), 380 + keyWidth ("CHECK FOR UPDATES") + keyWidth ("MANUAL")
                                               + keyWidth ("KESTDSP.EXAMPLE") + 20);
    EXPECT_GT (card.getWebKey().getRight(), card.getWidth());

    // A hidden key takes no room.
    card.getManualKey().setVisible (false);
    // resized is called by hand so the keys are laid out again after the hide.
    card.resized();
    EXPECT_EQ (card.getWebKey().getX(), 380 + keyWidth ("CHECK FOR UPDATES") + 10);
}

TEST (AboutCard, ManualAndWebKeysOpenThroughTheKitsOpener)
{
    // The recording launcher gathers each launch as one entry, "program|argument", instead of
    // running anything.
    vamor::test::RecordingLauncher opened;

    auto info = plainInfo();
    info.manualUrl = "https://kestdsp.example/vamor/manual";
    int manualCalls = 0;
    // An openManual callback wins over manualUrl: the manual key calls it and nothing reaches the
    // launcher.
    info.openManual = [&] { ++manualCalls; };
    kest::AboutCard withOpener (info);
    click (withOpener.getManualKey());
    EXPECT_EQ (manualCalls, 1);
    EXPECT_TRUE (opened.calls.isEmpty());

    info.openManual = nullptr;
    kest::AboutCard withAddress (info);
    click (withAddress.getManualKey());
    click (withAddress.getWebKey());
    EXPECT_EQ (opened.calls.joinIntoString ("|"), "xdg-open|https://kestdsp.example/vamor/manual|xdg-open|https://kestdsp.example");

    // Nothing to open: nothing happens. An address with shell text is refused by the opener.
    info.manualUrl.clear();
    info.webUrl = "https://kestdsp.example/\"; rm -rf ~; \"";
    kest::AboutCard empty (info);
    click (empty.getManualKey());
    click (empty.getWebKey());
    // Still the two entries of the withAddress card: neither click on this card added a launch.
    EXPECT_EQ (opened.calls.size(), 2);
}

TEST (AboutCard, CurrentUpdateReadsTheProcessWideChecker)
{
    auto& checker = kest::online::UpdateChecker::instance();
    // The checker is one instance for the whole process, so its fetch, key and state are saved and
    // restored to leave other tests unaffected.
    const auto oldFetch = checker.fetch;
    const auto oldKey = checker.publicKey;

    // currentAboutUpdate maps the checker's state: 0, 1 and 3 pass through, 2 with no found
    // version reads as 1 (nothing to name), and unknown states such as 9 read as 0.
    for (const auto& [state, expected] : std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 3 }, { 9, 0 } })
    {
        checker.state = state;
        EXPECT_EQ (kest::currentAboutUpdate().state, expected) << state;
        EXPECT_TRUE (kest::currentAboutUpdate().latest.isEmpty());
    }

    // The key pair is made by openssl at test time; fetch is replaced so the check reads a
    // document signed with it and never uses the network.
    checker.publicKey = vamor::test::rsaKey().publicKey();
    checker.fetch = [] (const juce::URL&, const juce::String&, int)
    {
        return vamor::test::signedText (vamor::test::makeDocument ("9.0.0"));
    };
    // A signed document naming 9.0.0, newer than the running version, makes run report true and
    // the about update carry that version.
    ASSERT_TRUE (checker.run (true));
    const auto update = kest::currentAboutUpdate();
    EXPECT_EQ (update.state, 2);
    EXPECT_EQ (update.latest, "9.0.0");

    // A failed check keeps the update it found before.
    checker.fetch = [] (const juce::URL&, const juce::String&, int) { return juce::String(); };
    checker.run (true);
    // The checker itself records the failure, yet the card's view stays at the update found
    // before.
    EXPECT_EQ (checker.state.load(), 3);
    EXPECT_EQ (kest::currentAboutUpdate().state, 2);

    checker.fetch = [] (const juce::URL&, const juce::String&, int)
    {
        return vamor::test::signedText (vamor::test::makeDocument ("1.0.0"));
    };
    // A signed document naming an older version makes run return false and clears the update:
    // state 1 and no latest version.
    EXPECT_FALSE (checker.run (true));
    EXPECT_EQ (kest::currentAboutUpdate().state, 1);
    EXPECT_TRUE (kest::currentAboutUpdate().latest.isEmpty());

    checker.fetch = oldFetch;
    checker.publicKey = oldKey;
    checker.state = 0;
}
