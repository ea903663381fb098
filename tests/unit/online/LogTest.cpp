/*
 * Tests kest::log, which appends one line per message to a log file in a logs folder under the
 * settings folder. Each line is a 20-character timestamp followed by the message, with line breaks
 * and control characters replaced by spaces. The file rotates only when a new line would take it
 * past maxLogBytes, shifting older files down one number and dropping the last. Lines written from
 * several threads never interleave. Each test removes the log folder before and after it runs,
 * whether that path is a folder or a file.
 */
#include "OnlineTestSupport.h"
#include "kit/online/Log.h"
#include "kit/online/SettingsFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

namespace
{
juce::StringArray logLines (const juce::File& f)
{
    juce::StringArray lines;
    // removeEmptyStrings drops the empty piece after the last line feed, so the count equals the
    // messages written.
    lines.addLines (f.loadFileAsString());
    lines.removeEmptyStrings (false);
    return lines;
}

bool isStampedLine (const juce::String& line, const juce::String& message)
{
    // A four-digit year, two-digit month and day, two-digit hours, minutes and seconds, then one
    // space: 20 characters in all.
    static const std::regex stamp ("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $");
    return std::regex_match (line.substring (0, 20).toStdString(), stamp) && line.substring (20) == message;
}

class Log : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        auto folder = kest::logFolder();
        // A file in the folder's place has to be deleted as a file; deleteRecursively covers the
        // folder case.
        if (folder.existsAsFile())
            folder.deleteFile();
        folder.deleteRecursively();
    }

    static void fill (const juce::String& name, juce::int64 bytes)
    {
        kest::logFolder().createDirectory();
        juce::FileOutputStream out (kest::logFolder().getChildFile (name));
        // Truncates so that an existing longer file shrinks to exactly the requested size.
        out.setPosition (0);
        out.truncate();
        out.writeRepeatedByte ('x', (size_t) bytes);
    }
};
} // namespace

TEST_F (Log, WritesOneStampedLinePerMessageWithoutLineBreaksOrControls)
{
    // Each control or separator character becomes one space, so CR LF gives two. Printable
    // non-ASCII text is kept as it is.
    const std::pair<juce::String, juce::String> cases[] = {
        { "a\r\nb", "a  b" },
        { "tab\there", "tab here" },
        { juce::String::fromUTF8 ("esc\x1b[31mred\x7f" "del"), "esc [31mred del" },
        { juce::String::fromUTF8 ("c1\xc2\x85next\xc2\x9f" "end"), "c1 next end" },
        { juce::String::fromUTF8 ("line\xe2\x80\xa8sep\xe2\x80\xa9para"), "line sep para" },
        { juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac 40\xc2\xb0"), juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac 40\xc2\xb0") },
    };

    for (const auto& [message, written] : cases)
        kest::log (message);

    const auto lines = logLines (kest::logFile());
    ASSERT_EQ (lines.size(), (int) std::size (cases));
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE (isStampedLine (lines[i], cases[i].second)) << lines[i];

    juce::MemoryBlock bytes;
    kest::logFile().loadFileAsData (bytes);
    // No carriage return anywhere: lines end with a bare line feed.
    EXPECT_EQ (bytes.toString().indexOfChar ('\r'), -1);
    EXPECT_EQ (kest::logFile().getFileName(), "vamor.log");
    EXPECT_EQ (kest::logFolder(), kest::settings::folder().getChildFile ("logs"));
}

TEST_F (Log, RotatesOnlyWhenTheLineWouldPassOneMebibyte)
{
    const juce::String message ("123456789"); // 20 stamp + 9 + line feed = 30 bytes
    const auto folder = kest::logFolder();

    // 30 bytes short of the limit, so the 30-byte line fits exactly.
    fill ("vamor.log", kest::maxLogBytes - 30);
    kest::log (message);
    EXPECT_EQ (kest::logFile().getSize(), kest::maxLogBytes) << "exactly the limit is no rotation";
    EXPECT_FALSE (folder.getChildFile ("vamor.1.log").exists());

    // 26 bytes short, so a 30-byte line would pass the limit by 4 and the file rotates first.
    fill ("vamor.log", kest::maxLogBytes - 26);
    fill ("vamor.1.log", 11);
    fill ("vamor.2.log", 22);
    kest::log (message);
    EXPECT_EQ (kest::logFile().getSize(), 30) << "the new file holds only the new line";
    // The full file became the first rotated file, and the old first file became the second.
    EXPECT_EQ (folder.getChildFile ("vamor.1.log").getSize(), kest::maxLogBytes - 26);
    EXPECT_EQ (folder.getChildFile ("vamor.2.log").getSize(), 11) << "the oldest one went";
    EXPECT_FALSE (folder.getChildFile ("vamor.3.log").exists());

    folder.getChildFile ("vamor.1.log").deleteFile();
    fill ("vamor.log", kest::maxLogBytes);
    // Already at the limit, with no first rotated file present: the file moves straight there and
    // the line starts a new file.
    kest::log (message);
    EXPECT_EQ (folder.getChildFile ("vamor.1.log").getSize(), kest::maxLogBytes) << "no vamor.1.log to move first";
    EXPECT_EQ (kest::logFile().getSize(), 30);

    EXPECT_EQ (kest::rotatedLogName (1), "vamor.1.log");
    EXPECT_EQ (kest::rotatedLogName (2), "vamor.2.log");
}

TEST_F (Log, AFileWhereTheFolderShouldBeLosesTheLineQuietly)
{
    kest::settings::folder().createDirectory();
    ASSERT_TRUE (kest::logFolder().replaceWithText ("not a folder"));
    kest::log ("lost");
    // Logging fails quietly: the blocking file keeps its content and is not replaced by a folder.
    EXPECT_TRUE (kest::logFolder().existsAsFile());
    EXPECT_EQ (kest::logFolder().loadFileAsString(), "not a folder");
}

TEST_F (Log, ThreadsWriteWholeLines)
{
    constexpr int threads = 4, linesEach = 1000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([t]
        {
            for (int i = 0; i < linesEach; ++i)
                kest::log ("thread " + juce::String (t) + " line " + juce::String (i) + " " + juce::String::repeatedString ("z", 40));
        });
    for (auto& w : writers)
        w.join();

    const auto lines = logLines (kest::logFile());
    ASSERT_EQ (lines.size(), threads * linesEach);
    std::vector<int> next (threads, 0);
    for (const auto& line : lines)
    {
        // Within each thread, lines must appear in the order written and whole. A split or
        // interleaved line fails the thread number check or the stamp and text match.
        const auto t = line.fromFirstOccurrenceOf ("thread ", false, false).getIntValue();
        ASSERT_TRUE (juce::isPositiveAndBelow (t, threads)) << line;
        const auto expected = "thread " + juce::String (t) + " line " + juce::String (next[(size_t) t]++) + " "
                            + juce::String::repeatedString ("z", 40);
        ASSERT_TRUE (isStampedLine (line, expected)) << line;
    }
}
