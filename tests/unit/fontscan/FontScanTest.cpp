#include "kit/graphics/DrawingHelpers.h"
#include "kit/graphics/Fonts.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>

// A program of its own: the framework lists the system's fonts once per
// process, and whatever test ran first would otherwise have done it already.
namespace
{
// Counts what was opened in a folder since the last call.
class FolderWatch
{
public:
    explicit FolderWatch (const juce::File& folder)
        : fd (inotify_init1 (IN_NONBLOCK))
    {
        if (fd >= 0)
            inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS);
    }

    ~FolderWatch()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isWatching() const { return fd >= 0; }

    int eventsSinceLastCall() const
    {
        int events = 0;
        alignas (inotify_event) char buffer[4096];

        for (;;)
        {
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n <= 0)
                return events;

            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                ++events;
                at += (ssize_t) sizeof (inotify_event) + event->len;
            }
        }
    }

private:
    const int fd;
};
} // namespace

TEST (Fonts, TheKitsTextAndSymbolsDrawWithoutListingTheSystemsFonts)
{
    // The framework lists the fonts of the folders this names, so a font listing shows in the watched folder.
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Listed.ttf").replaceWithText ("not a font"));
    ::setenv ("JUCE_FONT_PATH", folder.getFullPathName().toRawUTF8(), 1);

    const FolderWatch watch (folder);
    ASSERT_TRUE (watch.isWatching());

    {
        juce::Image image (juce::Image::ARGB, 400, 200, true);
        juce::Graphics g (image);
        for (int face = 0; face < 7; ++face)
        {
            g.setFont (kest::makeFont (face, 14.0f, 0.05f));
            g.drawText (juce::String::fromUTF8 ("PRESET A \xe2\x86\x92 B \xe2\x98\x85 \xe2\x96\xb8"), 0, face * 20, 400, 20,
                        juce::Justification::centredLeft, false);
        }
        kest::drawSymbol (g, { 0.0f, 150.0f, 40.0f, 40.0f }, juce::Colours::white, "\xe2\x86\xb6", 15.0f);
    }

    EXPECT_EQ (watch.eventsSinceLastCall(), 0) << "the system's fonts were listed";

    // The watch does see a listing: the framework's font list for a named font.
    juce::Font::findAllTypefaceNames();
    EXPECT_GT (watch.eventsSinceLastCall(), 0);
    folder.deleteRecursively();
}
