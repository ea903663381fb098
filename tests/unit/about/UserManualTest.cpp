/*
 * Tests how the editor finds and opens its user manual: the two candidate locations, the order
 * they are tried in, which filesystem entries count as a manual, the fallback to the web page, and
 * the about information the editor gives the card. The fixture builds a temporary root holding a
 * Documents folder and a Linux VST3 module path, places small PDF files, and uses a recording
 * launcher whose failing and unstartable lists make chosen opens fail. An attempt after a failed
 * open arrives later as a message, so the ordering test pumps messages until the expected number
 * of launches is recorded.
 */
#include "editor/AboutInformation.h"
#include "editor/UserManual.h"
#include "kit/about/AboutCard.h"
#include "kit/files/OpenExternally.h"
#include "kit/graphics/Palette.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RecordingLauncher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using vamor::test::pumpMessages;
using Opener = vamor::test::RecordingLauncher;

// The web page used when no local copy opens; also the manual address the about info must carry.
const juce::String page = "https://kestdsp.example/vamor/manual";

void click (juce::Button& key)
{
    key.triggerClick();
    vamor::test::dispatchPendingMessages();
}

class UserManual : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only gives a unique path; making it a folder holds the whole fixture, so
        // TearDown removes everything in one call.
        root = juce::File::createTempFile ("manual");
        ASSERT_TRUE (root.createDirectory());
        documents = root.getChildFile ("Documents");
        vst3Module = root.getChildFile ("lib/vst3/VAMOR.vst3/Contents/x86_64-linux/VAMOR.so");
    }

    void TearDown() override { root.deleteRecursively(); }

    // The first location: a vendor and product folder inside Documents.
    juce::File documentsCopy() const { return documents.getChildFile ("Kest DSP/VAMOR/VAMOR-User-Manual.pdf"); }
    // The second location: the Resources folder of the VST3 bundle the module lives in.
    juce::File moduleCopy() const { return root.getChildFile ("lib/vst3/VAMOR.vst3/Contents/Resources/VAMOR-User-Manual.pdf"); }

    static void place (const juce::File& file)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // A short text file with a PDF header is enough; the launcher only records the path.
        ASSERT_TRUE (file.replaceWithText ("%PDF-1.7\n"));
    }

    juce::Array<juce::File> locations() const { return corvane::ui::manualLocations (documents, vst3Module); }

    juce::File root, documents, vst3Module;
    Opener opener;
};
} // namespace

TEST_F (UserManual, LooksInDocumentsThenBesideTheModule)
{
    EXPECT_EQ (corvane::ui::manualFileName(), "VAMOR-User-Manual.pdf");
    EXPECT_EQ (corvane::ui::manualWebPage(), page);

    EXPECT_EQ (locations(), juce::Array<juce::File> (documentsCopy(), moduleCopy()));

    const auto clap = root.getChildFile ("lib/clap/VAMOR.clap");
    // For a CLAP module, not inside a VST3 bundle, the second location sits beside the module
    // file.
    EXPECT_EQ (corvane::ui::manualLocations (documents, clap)[1], root.getChildFile ("lib/clap/VAMOR-User-Manual.pdf"));
}

TEST_F (UserManual, OpensTheFirstCopyThatIsAFileAndThatOpens)
{
    struct Case
    {
        const char* name;
        bool inDocuments, besideModule;
        bool documentsCopyFails, moduleCopyFails;
        int opens;           // calls of the opener expected in all
        int expectedLast;    // 0 Documents, 1 module, 2 page
    };
    // expectedLast indexes the targets array below: Documents copy, module copy, web page.
    const Case cases[] = {
        { "both: Documents wins", true, true, false, false, 1, 0 },
        { "module folder only", false, true, false, false, 1, 1 },
        { "none: the page", false, false, false, false, 1, 2 },
        { "Documents copy does not open: next", true, true, true, false, 2, 1 },
        { "neither opens: the page", true, true, true, true, 3, 2 },
        { "Documents only, does not open: the page", true, false, true, false, 2, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fixture lives across the whole loop, so files and the launcher's lists are reset for
        // each case.
        documentsCopy().deleteFile();
        moduleCopy().deleteFile();
        opener.calls.clear();
        opener.failing.clear();

        if (c.inDocuments)
            place (documentsCopy());
        if (c.besideModule)
            place (moduleCopy());
        if (c.documentsCopyFails)
            opener.failing.add (documentsCopy().getFullPathName());
        if (c.moduleCopyFails)
            opener.failing.add (moduleCopy().getFullPathName());

        corvane::ui::openFirstManual (locations());
        // Waits, up to the deadline, until at least the expected number of launches has been
        // recorded, since later attempts come from messages.
        EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return opener.calls.size() >= c.opens; }));
        // The next one starts only when the previous opener has failed.
        const juce::String targets[] = { documentsCopy().getFullPathName(), moduleCopy().getFullPathName(), page };
        // Exactly that many: no location after a successful open is tried.
        EXPECT_EQ (opener.calls.size(), c.opens);
        EXPECT_EQ (opener.calls[opener.calls.size() - 1], "xdg-open|" + targets[c.expectedLast]);
    }
}

TEST_F (UserManual, OnlyRegularFilesCount)
{
    // A folder, a pipe and a dangling link named like the manual are passed over.
    ASSERT_TRUE (documentsCopy().createDirectory());
    place (moduleCopy());
    corvane::ui::openFirstManual (locations());
    EXPECT_EQ (opener.calls.joinIntoString ("|"), "xdg-open|" + moduleCopy().getFullPathName());

    ASSERT_TRUE (documentsCopy().deleteRecursively());
    // A named pipe where the Documents copy would be is not a regular file, so the module copy is
    // opened instead.
    ASSERT_EQ (mkfifo (documentsCopy().getFullPathName().toRawUTF8(), 0600), 0);
    opener.calls.clear();
    corvane::ui::openFirstManual (locations());
    EXPECT_EQ (opener.calls.joinIntoString ("|"), "xdg-open|" + moduleCopy().getFullPathName());

    ASSERT_TRUE (documentsCopy().deleteFile());
    // createSymbolicLink is called on the target: this makes the Documents path a link to
    // gone.pdf, which does not exist; with the module copy gone too, only the page is left.
    ASSERT_TRUE (root.getChildFile ("gone.pdf").createSymbolicLink (documentsCopy(), true));
    ASSERT_TRUE (moduleCopy().deleteFile());
    opener.calls.clear();
    corvane::ui::openFirstManual (locations());
    EXPECT_EQ (opener.calls.joinIntoString ("|"), "xdg-open|" + page);

    // A link to a real PDF is followed.
    place (root.getChildFile ("real.pdf"));
    ASSERT_TRUE (documentsCopy().deleteFile());
    ASSERT_TRUE (root.getChildFile ("real.pdf").createSymbolicLink (documentsCopy(), true));
    opener.calls.clear();
    corvane::ui::openFirstManual (locations());
    // The launcher is given the link's own path, not the file it points to.
    EXPECT_EQ (opener.calls.joinIntoString ("|"), "xdg-open|" + documentsCopy().getFullPathName());
}

TEST_F (UserManual, AnOpenerThatCannotStartMovesOnAtOnce)
{
    place (documentsCopy());
    place (moduleCopy());
    // An opener that cannot start moves to the next location at once, so no message pumping is
    // needed before comparing.
    opener.unstartable.add (documentsCopy().getFullPathName());
    corvane::ui::openFirstManual (locations());
    EXPECT_EQ (opener.calls.joinIntoString ("|"), "xdg-open|" + documentsCopy().getFullPathName() + "|xdg-open|" + moduleCopy().getFullPathName());
}

TEST_F (UserManual, TheRunningModuleLooksInTheUsersDocuments)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto copy = home.getChildFile ("Kest DSP/VAMOR/VAMOR-User-Manual.pdf");
    // openUserManual looks in the real user's Documents; the test first makes sure that folder
    // lies inside the home folder, and deletes its copy afterwards.
    ASSERT_TRUE (home.getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));
    place (copy);

    corvane::ui::openUserManual();
    EXPECT_EQ (opener.calls.joinIntoString ("|"), "xdg-open|" + copy.getFullPathName());
    copy.deleteFile();
}

TEST (AboutInformation, FillsTheCardWithVamorsTexts)
{
    const auto info = corvane::ui::aboutInfo();
    EXPECT_EQ (info.productName, "VAMOR");
    EXPECT_EQ (info.subtitle, juce::String::fromUTF8 ("MODEL 27 \xc2\xb7 VCA SLAM COMPRESSOR"));
    EXPECT_NE (info.monogram, nullptr);
    EXPECT_NE (info.wordmark, nullptr);
    EXPECT_NE (info.makerLogo, nullptr);
    EXPECT_EQ (info.version, "1.1.3");
    EXPECT_EQ (info.build, 30);
    EXPECT_TRUE (info.trademarkLine.contains ("VAMOR") && info.trademarkLine.contains ("Kest DSP"));
    EXPECT_EQ (info.manualUrl, page);
    EXPECT_EQ (info.webUrl, "https://kestdsp.example");
    EXPECT_EQ (info.accent, kest::palette::brick);
    EXPECT_TRUE (info.updateProvider != nullptr);
    EXPECT_TRUE (info.openManual != nullptr);
    // No checkNow, so the card's check key has nothing to start.
    EXPECT_TRUE (info.checkNow == nullptr);

    // Fresh logos on every call.
    EXPECT_NE (corvane::ui::aboutInfo().wordmark, info.wordmark);

    kest::AboutCard card (info);
    EXPECT_EQ (card.getRows()[0].value, juce::String::fromUTF8 ("1.1.3 (build 30) \xc2\xb7 64-bit"));
}

TEST (AboutInformation, TheManualKeyOpensTheWebPageWhenNothingIsInstalled)
{
    Opener opener;
    kest::AboutCard card (corvane::ui::aboutInfo());
    click (card.getManualKey());
    // The manual key goes through openManual from aboutInfo; with no copy in place the only launch
    // is the web page.
    EXPECT_EQ (opener.calls.joinIntoString ("|"), "xdg-open|" + page);
}
