#pragma once

#include <juce_core/juce_core.h>

// The settings file's text: the framework's properties file format,
// <PROPERTIES><VALUE name=".." val=".."/>...</PROPERTIES>, so that files written by
// earlier versions read here and files written here read there.
namespace kest::settings
{
// Bounds of a file that is read at all. The framework's parser copies an attribute's
// whole text again for each character reference in it ("&#10;" ends every list entry,
// and every character outside ASCII is one), so the time it takes grows with the
// references times the length: the product of the two is bounded, which keeps a read
// within a few tens of milliseconds.
inline constexpr size_t maxFileBytes = 1 << 20;
inline constexpr juce::int64 maxReferencesTimesBytes = juce::int64 (1) << 30;
inline constexpr int maxEntries = 1024;
inline constexpr int maxLinesPerValue = 4096;

struct Document
{
    enum class Kind
    {
        read,    // the values
        damaged, // not a settings file (cut off, foreign, not UTF-8): reads as defaults
        refused  // past the bounds: reads as defaults and is never written over
    };

    Kind kind = Kind::read;
    juce::StringPairArray values { false }; // key names are case-sensitive
    juce::String problem;                  // for the log, when not read
};

Document readDocument (const void* data, size_t numBytes);

// The file's bytes, laid out as the framework writes them, or nothing when they would
// be past the bounds (the file could not be read back). The bounds apply to the bytes
// as written: characters outside ASCII take their UTF-8 bytes, not a reference each.
std::optional<juce::MemoryBlock> writeDocument (const juce::StringPairArray& values);

// Whether writeDocument takes the values.
bool fitsInFile (const juce::StringPairArray& values);
} // namespace kest::settings
