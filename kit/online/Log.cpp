/*
 * Appends time-stamped single lines to a log file under the settings folder, all writers
 * serialised by one process-wide mutex; before a line that would take the file past maxLogBytes,
 * the older files shift down and the live one becomes the first.
 */
#include "kit/online/Log.h"
#include "kit/online/SettingsFile.h"

#include <mutex>

namespace kest
{
namespace
{
constexpr const char* logName = "vamor.log";

std::mutex& logMutex()
{
    static std::mutex m;
    return m;
}

bool breaksLine (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

void rotate()
{
    const auto folder = logFolder();
    // Oldest first: delete the second, move the first onto it, then the live file to the first, so
    // each move finds its target free.
    folder.getChildFile (rotatedLogName (2)).deleteFile();
    folder.getChildFile (rotatedLogName (1)).moveFileTo (folder.getChildFile (rotatedLogName (2)));
    logFile().moveFileTo (folder.getChildFile (rotatedLogName (1)));
}
} // namespace

juce::String singleLine (const juce::String& message)
{
    juce::String result;
    result.preallocateBytes (message.getNumBytesAsUTF8());
    for (auto p = message.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += breaksLine (c) ? juce::juce_wchar (' ') : c;
    }
    return result;
}

void log (const juce::String& message)
{
    const auto line = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S ") + singleLine (message) + "\n";
    const auto bytes = line.toStdString();

    // Held across the size check, rotation and write, so two threads can neither rotate twice nor
    // interleave lines.
    const std::lock_guard<std::mutex> lock (logMutex());

    // A file where the folder should be makes this fail: the line is lost.
    if (logFolder().createDirectory().failed())
        return;

    const auto file = logFile();
    const auto size = file.existsAsFile() ? file.getSize() : 0;
    // For example, a 1,048,000-byte file and a 600-byte line make 1,048,600, over 1,048,576, so
    // the file rotates and the line starts a fresh one.
    if (size + (juce::int64) bytes.size() > maxLogBytes)
        rotate();

    // Closing writes the buffer; no flush(), which would also fsync every line.
    juce::FileOutputStream out (file, 16384);
    if (out.openedOk())
        out.write (bytes.data(), bytes.size());
}

juce::File logFolder()
{
    return settings::folder().getChildFile ("logs");
}

juce::File logFile()
{
    return logFolder().getChildFile (logName);
}

juce::String rotatedLogName (int n)
{
    const juce::String name (logName);
    // For 2: "vamor" + ".2." + "log".
    return name.upToLastOccurrenceOf (".", false, false) + "." + juce::String (n) + "."
         + name.fromLastOccurrenceOf (".", false, false);
}
} // namespace kest
