#pragma once

#include "core/presets/PresetRecord.h"
#include "core/presets/UserPresetPath.h"

#include <optional>

// The ".vamor" preset file: one self-closing "VAMORPRESET" element whose attributes
// are the values followed by the metadata.
namespace corvane
{
// Larger files are refused unread: no preset comes near this.
inline constexpr juce::int64 maxPresetFileBytes = 1 << 20;

bool isReservedPresetAttribute (const juce::String& name);

// Tokens split at "," and ";", trimmed, leading "#" removed, lower-cased, no empty or repeated ones.
juce::StringArray parsePresetTags (const juce::String& text);

// Written whole beside the target, then renamed over it; false (and the old file as it
// was) when it cannot be written whole. A target that is a link is written through
// only where it leads to a file that reads as a preset; any other link is replaced.
bool writePresetFile (const juce::File& file, const PresetRecord& record);
// The same by the path's bytes, which need not be UTF-8.
bool writePresetFile (const UserPresetPath& file, const PresetRecord& record);

// What readPresetFile gives for the file writePresetFile makes of this record
// (names and texts trimmed, tags parsed, numbers as written), read from memory.
PresetRecord storedPresetRecord (const PresetRecord& record);

// No record for a missing, oversized, damaged or foreign file, one with a DOCTYPE, or
// anything but a regular file (a FIFO would block the open).
std::optional<PresetRecord> readPresetFile (const juce::File& file);
// The same by the path's bytes; a record without "presetName" takes file.name.
std::optional<PresetRecord> readPresetFile (const UserPresetPath& file);
// The same from a file's text; fallbackName names a record without "presetName".
std::optional<PresetRecord> readPresetText (const juce::String& text, const juce::String& fallbackName);
} // namespace corvane
