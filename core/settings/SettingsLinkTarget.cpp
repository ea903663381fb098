#include "core/settings/SettingsLinkTarget.h"
#include "core/settings/SettingsDocument.h"

namespace kest::settings
{
bool mayWriteSettingsThrough (const std::string& linkedFile)
{
    const juce::File file (juce::String::fromUTF8 (linkedFile.data(), (int) linkedFile.size()));
    if (! file.exists())
        return true;

    // Read no further than a settings file may be: a larger one is nobody's settings here.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) maxFileBytes + 1);
    if (in.getStatus().failed())
        return false;

    return bytes.isEmpty() || readDocument (bytes.getData(), bytes.getSize()).kind == Document::Kind::read;
}
} // namespace kest::settings
