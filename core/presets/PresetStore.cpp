#include "core/presets/PresetStore.h"
#include "core/presets/Trash.h"
#include "core/ParameterIds.h"
#include "core/settings/SharedSettings.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace corvane
{
namespace
{
constexpr const char* presetExtension = ".vamor";
constexpr int maxRecentPresets = 10;

bool isReservedDeviceName (const juce::String& name)
{
    return reservedDeviceNames().contains (name, true);
}

// True when name + ".vamor" can only be a file directly in the presets folder.
// Windows treats a device name followed by any extension as the device itself.
bool staysInPresetsFolder (const juce::String& name)
{
   #if JUCE_WINDOWS
    const char* separators = "/\\:";
   #else
    const char* separators = "/\\";
   #endif

    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf (separators))
        return false;

    return ! isReservedDeviceName (name.upToFirstOccurrenceOf (".", false, false).trimEnd());
}

// Whether target is a file other than source. On a case-insensitive file system a
// name differing only in case "exists" because it is the source itself; on a
// case-sensitive one it may be another preset, which must not be replaced.
bool isAnotherFile (const juce::File& target, const juce::File& source)
{
    if (! target.exists() || target.getFullPathName() == source.getFullPathName())
        return false;
    if (! target.getFullPathName().equalsIgnoreCase (source.getFullPathName()))
        return true;

    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, "*",
                                                             juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName() == target.getFileName())
            return true;

    return false;
}

juce::StringArray splitList (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text);
    lines.removeEmptyStrings (true);
    return lines;
}

// One read-modify-write of a list under the settings lock: a change another
// instance made to the list meanwhile is kept, not written over.
void updateList (const juce::String& key, const std::function<void (juce::StringArray&)>& change)
{
    kest::settings::update ([&] (juce::PropertySet& settings)
    {
        auto list = splitList (settings.getValue (key));
        change (list);
        settings.setValue (key, list.joinIntoString ("\n"));
    });
}
} // namespace

bool isSessionParameter (const juce::String& id)
{
    return ids::isSessionParameter (id.toRawUTF8());
}

const juce::StringArray& reservedDeviceNames()
{
    static const juce::StringArray names { "CON", "PRN", "AUX", "NUL",
                                           "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                           "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    return names;
}

juce::String presetKey (bool isUser, const juce::String& name)
{
    return (isUser ? "U:" : "F:") + name;
}

juce::File userPresetsFolder()
{
    return kest::settings::folder().getChildFile ("Presets");
}

juce::File userPresetFile (const juce::String& name)
{
    if (! staysInPresetsFolder (name))
        return {};

    // Not getChildFile: it would read a leading "~" as a home folder.
    const auto folder = userPresetsFolder();
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + presetExtension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

bool isUserPresetFile (const juce::File& file)
{
    return file.hasFileExtension (presetExtension)
        && file.getParentDirectory().getFullPathName().equalsIgnoreCase (userPresetsFolder().getFullPathName());
}

juce::Array<juce::File> listUserPresets()
{
    const auto folder = userPresetsFolder();
    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetExtension);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return presetFileOrder (a.getFileName(), b.getFileName()); });
    return files;
}

bool presetFileOrder (const juce::String& fileNameA, const juce::String& fileNameB)
{
    // Natural order ignoring case ("Kick 2" before "Kick 10"); exact order breaks ties.
    // As juce::File::getFileNameWithoutExtension: a leading dot starts no extension.
    const auto stem = [] (const juce::String& n)
    {
        const int dot = n.lastIndexOfChar ('.');
        return dot > 0 ? n.substring (0, dot) : n;
    };
    const auto na = stem (fileNameA);
    const auto nb = stem (fileNameB);
    if (const int c = na.compareNatural (nb, false); c != 0)
        return c < 0;
    return fileNameA < fileNameB;
}

juce::String sanitisePresetName (const juce::String& name)
{
    auto t = juce::File::createLegalFileName (name.trim()).trim();

    while (t.endsWithChar ('.'))
        t = t.dropLastCharacters (1).trimEnd();

    return isReservedDeviceName (t) ? juce::String() : t;
}

int writeUserPreset (const PresetRecord& record, bool overwrite, juce::String& savedName)
{
    const auto clean = sanitisePresetName (record.name);
    const auto file = userPresetFile (clean);
    if (file == juce::File())
        return saveResult::unusableName;

    if (! userPresetsFolder().createDirectory().wasOk())
        return saveResult::writeFailed;

    if (file.exists() && ! overwrite)
        return saveResult::exists;

    auto copy = record;
    copy.name = clean;
    if (! writePresetFile (file, copy))
        return saveResult::writeFailed;

    savedName = clean;
    return saveResult::saved;
}

juce::String renameUserPresetFile (const juce::String& oldName, const juce::String& newName)
{
    const auto clean = sanitisePresetName (newName);
    const auto oldFile = userPresetFile (oldName);
    const auto newFile = userPresetFile (clean);
    if (oldFile == juce::File() || newFile == juce::File() || ! oldFile.existsAsFile())
        return {};

    if (isAnotherFile (newFile, oldFile))
        return {};

    auto record = readPresetFile (oldFile);
    if (! record.has_value())
        return {};

    record->name = clean;
    if (! writePresetFile (oldFile, *record))
        return {};

    if (newFile.getFullPathName() != oldFile.getFullPathName() && ! oldFile.moveFileTo (newFile))
        return {};

    replaceListEntry (kest::settings::keys::favourites, presetKey (true, oldName), presetKey (true, clean));
    replaceListEntry (kest::settings::keys::recentPresets, presetKey (true, oldName), presetKey (true, clean));
    return clean;
}

bool deleteUserPresetFile (const juce::String& name)
{
    const auto file = userPresetFile (name);
    if (name.isEmpty() || file == juce::File() || ! file.existsAsFile())
        return false;

    // The framework's own trash move writes no restore information and gives up
    // when the trash folder is missing; deleting for good is the last resort.
    if (! moveFileToTrash (file) && ! file.deleteFile())
        return false;

    replaceListEntry (kest::settings::keys::favourites, presetKey (true, name), {});
    replaceListEntry (kest::settings::keys::recentPresets, presetKey (true, name), {});
    return true;
}

juce::StringArray readListSetting (const juce::String& key)
{
    return splitList (kest::settings::readText (key));
}

void writeListSetting (const juce::String& key, const juce::StringArray& list)
{
    kest::settings::write (key, list.joinIntoString ("\n"));
}

void replaceListEntry (const juce::String& key, const juce::String& oldEntry, const juce::String& newEntry)
{
    // Replacing an entry by itself would otherwise drop it as a duplicate.
    if (oldEntry == newEntry)
        return;

    updateList (key, [&] (juce::StringArray& list)
    {
        const int i = list.indexOf (oldEntry);
        if (i < 0)
            return;

        if (newEntry.isNotEmpty() && ! list.contains (newEntry))
            list.set (i, newEntry);
        else
            list.remove (i);
    });
}

juce::StringArray readFavourites()
{
    return readListSetting (kest::settings::keys::favourites);
}

void writeFavourites (const juce::StringArray& list)
{
    juce::StringArray clean;
    for (const auto& entry : list)
        if (entry.isNotEmpty() && ! clean.contains (entry))
            clean.add (entry);
    writeListSetting (kest::settings::keys::favourites, clean);
}

void changeFavourites (const juce::StringArray& added, const juce::StringArray& removed)
{
    updateList (kest::settings::keys::favourites, [&] (juce::StringArray& list)
    {
        for (const auto& entry : removed)
            list.removeString (entry);
        for (const auto& entry : added)
            if (entry.isNotEmpty())
                list.addIfNotAlreadyThere (entry);
    });
}

juce::StringArray readRecentPresets()
{
    return readListSetting (kest::settings::keys::recentPresets);
}

void rememberRecentPreset (bool isUser, const juce::String& name)
{
    const auto key = presetKey (isUser, name);
    updateList (kest::settings::keys::recentPresets, [&] (juce::StringArray& list)
    {
        list.removeString (key);
        list.insert (0, key);
        while (list.size() > maxRecentPresets)
            list.remove (list.size() - 1);
    });
}

juce::StringArray readHiddenPresets()
{
    return readListSetting (kest::settings::keys::hiddenPresets);
}

void setPresetHidden (const juce::String& name, bool hidden)
{
    if (name == "Init" || factoryPresetIndex (name) < 0)
        return;

    updateList (kest::settings::keys::hiddenPresets, [&] (juce::StringArray& list)
    {
        if (hidden)
            list.addIfNotAlreadyThere (name);
        else
            list.removeString (name);
    });
}

bool getShowHiddenPresets()
{
    return kest::settings::readBool (kest::settings::keys::showHiddenPresets, kest::settings::defaults::showHiddenPresets);
}

void setShowHiddenPresets (bool show)
{
    kest::settings::write (kest::settings::keys::showHiddenPresets, show);
}

float presetValueFor (juce::RangedAudioParameter& p, const juce::NamedValueSet& values)
{
    const auto& range = p.getNormalisableRange();
    const float d = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p.getDefaultValue())));

    float v = d;
    if (const auto* stored = values.getVarPointer (p.getParameterID()))
        if (stored->isInt() || stored->isInt64() || stored->isBool() || stored->isDouble() || stored->isString())
            v = (float) static_cast<double> (*stored);

    if (! std::isfinite (v))
        v = d;

    return juce::jlimit (range.start, range.end, v);
}

namespace
{
template <typename Fn>
void forEachPresetParameter (juce::AudioProcessorValueTreeState& tree, Fn&& fn)
{
    for (auto* parameter : tree.processor.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! isSessionParameter (p->getParameterID()))
                fn (*p);
}

float targetValue (juce::RangedAudioParameter& p, const juce::NamedValueSet& values)
{
    const auto& range = p.getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (presetValueFor (p, values)));
}

bool differs (juce::RangedAudioParameter& p, float target)
{
    return std::abs (target - p.getValue()) > 1.0e-6f;
}
} // namespace

juce::NamedValueSet snapshotParameters (juce::AudioProcessorValueTreeState& tree)
{
    juce::NamedValueSet values;
    forEachPresetParameter (tree, [&] (juce::RangedAudioParameter& p)
    {
        const auto& range = p.getNormalisableRange();
        values.set (p.getParameterID(), (double) range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p.getValue()))));
    });
    return values;
}

juce::NamedValueSet snapshotParametersOver (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values)
{
    juce::NamedValueSet result;
    forEachPresetParameter (tree, [&] (juce::RangedAudioParameter& p)
                            { result.set (p.getParameterID(), (double) presetValueFor (p, values)); });
    return result;
}

juce::NamedValueSet factoryValuesToSnapshot (const FactoryPreset& preset)
{
    juce::NamedValueSet values;
    for (const auto& [id, value] : preset.values)
        values.set (id, (double) value);
    return values;
}

int countChangedParameters (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values)
{
    int changed = 0;
    forEachPresetParameter (tree, [&] (juce::RangedAudioParameter& p)
    {
        if (differs (p, targetValue (p, values)))
            ++changed;
    });
    return changed;
}

int applySnapshot (juce::AudioProcessorValueTreeState& tree, const juce::NamedValueSet& values)
{
    int set = 0;
    forEachPresetParameter (tree, [&] (juce::RangedAudioParameter& p)
    {
        const float target = targetValue (p, values);
        if (! differs (p, target))
            return;
        p.beginChangeGesture();
        p.setValueNotifyingHost (target);
        p.endChangeGesture();
        ++set;
    });
    return set;
}
} // namespace corvane
