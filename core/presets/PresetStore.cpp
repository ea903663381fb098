#include "core/presets/PresetStore.h"
#include "core/presets/RenameTemporary.h"
#include "core/presets/Trash.h"
#include "core/ParameterIds.h"
#include "core/settings/SharedSettings.h"
#include "kit/files/MakeFolder.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <cstdio>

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

bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

bool hasControlCharacter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isControlCharacter (*p))
            return true;
    return false;
}

// The characters juce::File::createLegalFileName removes. That function also cuts a
// name at 128 characters, so two long names would share one file: a name too long
// for a file is refused instead (presetNameFault).
constexpr const char* charactersNoFileNameTakes = "\"#@,;:<>*^|?\\/";

juce::String cleanedName (const juce::String& name)
{
    auto t = name.trim().removeCharacters (charactersNoFileNameTakes).trim();

    while (t.endsWithChar ('.'))
        t = t.dropLastCharacters (1).trimEnd();

    return t;
}

bool sameIgnoringCase (const std::string& a, const std::string& b)
{
    return textOfBytes (a.data(), a.size()).equalsIgnoreCase (textOfBytes (b.data(), b.size()));
}

// Whether target is a file other than source. On a case-insensitive file system a
// name differing only in case "exists" because it is the source itself; on a
// case-sensitive one it may be another preset, which must not be replaced.
bool isAnotherFile (const std::string& target, const std::string& source)
{
    if (! existsAt (target) || target == source)
        return false;
    if (! sameIgnoringCase (target, source))
        return true;
    return folderHasEntry (folderOfPath (target), fileNameOfPath (target));
}

// Renames a file to the same name in another letter case. Where the file system
// takes both names for one file, rename(2) succeeds and changes nothing (the
// kernel's vfat does so): the name is then changed through a temporary one. Each
// step is checked; a failed one puts the old name back, and should even that fail,
// the temporary says which name it stands for and the next listing restores it.
bool changeCase (const std::string& from, const std::string& to)
{
    if (::rename (from.c_str(), to.c_str()) != 0)
        return false;
    if (folderHasEntry (folderOfPath (to), fileNameOfPath (to)))
        return true;

    const auto temporary = renameTemporaryFor (from);
    if (temporary.empty() || renameWithoutReplacing (from, temporary) != 0)
        return false;
    if (renameWithoutReplacing (temporary, to) == 0)
        return true;

    renameWithoutReplacing (temporary, from);
    return false;
}

// Moves the preset's file to its new name: never onto another file.
bool moveToName (const std::string& from, const std::string& to)
{
    return sameIgnoringCase (from, to) ? changeCase (from, to) : renameWithoutReplacing (from, to) == 0;
}

// The bytes of the presets folder's path followed by the separator.
std::string presetsFolderPrefix()
{
    return (userPresetsFolder().getFullPathName() + juce::File::getSeparatorString()).toStdString();
}

// A path that names a file directly in the presets folder.
bool isInPresetsFolder (const std::string& path)
{
    const auto prefix = presetsFolderPrefix();
    return path.size() > prefix.size() && path.compare (0, prefix.size(), prefix) == 0
        && path.find (static_cast<char> (juce::File::getSeparatorChar()), prefix.size()) == std::string::npos;
}

juce::String encodeListEntry (const juce::String& entry)
{
    if (! entry.containsAnyOf ("\r\n") && ! entry.startsWithChar ('%'))
        return entry;
    return "%" + entry.replace ("%", "%25").replace ("\r", "%0D").replace ("\n", "%0A");
}

juce::String decodeListEntry (const juce::String& line)
{
    if (! line.startsWithChar ('%'))
        return line;

    juce::String entry;
    for (int i = 1; i < line.length(); ++i)
    {
        const auto code = line.substring (i + 1, i + 3);
        if (line[i] == '%' && (code == "25" || code == "0A" || code == "0D"))
        {
            entry += code == "25" ? "%" : (code == "0A" ? "\n" : "\r");
            i += 2;
        }
        else
        {
            entry += juce::String::charToString (line[i]);
        }
    }
    return entry;
}

juce::StringArray splitList (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text);
    lines.removeEmptyStrings (true);
    for (auto& line : lines)
        line = decodeListEntry (line);
    return lines;
}

juce::String joinList (const juce::StringArray& list)
{
    juce::StringArray lines;
    for (const auto& entry : list)
        lines.add (encodeListEntry (entry));
    return lines.joinIntoString ("\n");
}

// One read-modify-write of a list under the settings lock: a change another
// instance made to the list meanwhile is kept, not written over. The change runs
// again when it is written, so it owns what it uses.
void updateList (const juce::String& key, std::function<void (juce::StringArray&)> change)
{
    kest::settings::update ([key, change = std::move (change)] (juce::PropertySet& settings)
    {
        auto list = splitList (settings.getValue (key));
        change (list);
        settings.setValue (key, joinList (list));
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

UserPresetPath findUserPreset (const juce::String& name)
{
    const auto exact = userPresetFile (name);
    if (exact == juce::File())
        return {};

    auto path = existingPresetFile (exact.getFullPathName().toStdString());
    if (path.empty())
        return {};
    return { std::move (path), name };
}

std::string existingPresetFile (const std::string& path)
{
    if (existsAt (path))
        return path;

    // "Kick.VAMOR" made elsewhere; of several, the first by their bytes. The 32
    // spellings of the extension are looked up one by one: reading a folder of
    // thousands of names for one would cost far more.
    const auto stem = path.substr (0, path.size() - 6);
    for (int upper = 31; upper >= 0; --upper) // "VAMOR" first: upper case sorts before lower
    {
        std::string candidate = stem + ".";
        for (int i = 0; i < 5; ++i)
            candidate += (upper & (16 >> i)) != 0 ? "VAMOR"[i] : "vamor"[i];
        if (existsAt (candidate))
            return candidate;
    }
    return {};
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

    restoreInterruptedRenames (folder.getFullPathName().toStdString());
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
    return presetNameFault (name) == PresetNameFault::none ? cleanedName (name) : juce::String();
}

PresetNameFault presetNameFault (const juce::String& name)
{
    // Leading and trailing white space goes with the trim; one inside stays and
    // is refused, as a tab or line break would make a name no one can type again.
    const auto t = cleanedName (name);
    if (t.isEmpty() || isReservedDeviceName (t))
        return PresetNameFault::unusable;
    if (hasControlCharacter (t))
        return PresetNameFault::controlCharacter;
    if ((int) t.getNumBytesAsUTF8() > maxPresetNameBytes)
        return PresetNameFault::tooLong;
    return PresetNameFault::none;
}

int writeUserPreset (const PresetRecord& record, bool overwrite, juce::String& savedName)
{
    UserPresetPath saved;
    int code = writeUserPreset (record, {}, saved, {});
    if (code == saveResult::exists && overwrite)
        code = writeUserPreset (record, saved.path, saved, {});
    if (code == saveResult::saved)
        savedName = saved.name;
    return code;
}

int writeUserPreset (const PresetRecord& record, const std::string& replacing, UserPresetPath& saved, const UserPresetPath& loaded)
{
    const auto clean = sanitisePresetName (record.name);
    const auto file = userPresetFile (clean);
    if (file == juce::File())
        return saveResult::unusableName;

    if (! kest::makeFolder (userPresetsFolder()))
        return saveResult::writeFailed;

    // The loaded preset's own file for the name it shows (as typed, which the card
    // trims, or as cleaned); else the file of the cleaned name, or a "Kick.VAMOR" made
    // elsewhere for "Kick". Either is asked about and replaced, never joined by a
    // second file of the same name.
    const bool namesLoaded = ! loaded.isEmpty() && (record.name.trim() == loaded.name.trim() || clean == loaded.name)
                          && isInPresetsFolder (loaded.path) && isRegularFileAt (loaded.path);
    const auto existing = namesLoaded ? loaded : findUserPreset (clean);
    if (! existing.isEmpty() && existing.path != replacing)
    {
        saved = existing;
        return saveResult::exists;
    }

    // A replaced file keeps its name, and the name inside says what the list shows.
    const auto target = existing.isEmpty() ? UserPresetPath { file.getFullPathName().toStdString(), clean } : existing;
    auto copy = record;
    copy.name = target.name;
    if (! writePresetFile (target, copy))
        return saveResult::writeFailed;

    saved = target;
    return saveResult::saved;
}

juce::String renameUserPresetFile (const juce::String& oldName, const juce::String& newName)
{
    return renameUserPresetFile (findUserPreset (oldName), newName);
}

juce::String renameUserPresetFile (const UserPresetPath& file, const juce::String& newName)
{
    const auto clean = sanitisePresetName (newName);
    const auto newFile = userPresetFile (clean);
    if (clean.isEmpty() || newFile == juce::File() || ! isInPresetsFolder (file.path) || ! isRegularFileAt (file.path))
        return {};

    const auto newPath = newFile.getFullPathName().toStdString();
    if (isAnotherFile (newPath, file.path))
        return {};

    auto record = readPresetFile (file);
    if (! record.has_value())
        return {};

    // The file takes its new name first, so the name inside is written into a
    // path that is text; a failed write puts the old name back.
    const bool moves = newPath != file.path;
    if (moves && ! moveToName (file.path, newPath))
        return {};

    record->name = clean;
    if (! writePresetFile (newFile, *record))
    {
        if (moves)
            moveToName (newPath, file.path);
        return {};
    }

    replaceListEntry (kest::settings::keys::favourites, presetKey (true, file.name), presetKey (true, clean));
    replaceListEntry (kest::settings::keys::recentPresets, presetKey (true, file.name), presetKey (true, clean));
    return clean;
}

DeleteResult deleteUserPresetFile (const juce::String& name, DeleteMode mode)
{
    return deleteUserPresetFile (findUserPreset (name), mode);
}

DeleteResult deleteUserPresetFile (const UserPresetPath& file, DeleteMode mode)
{
    if (file.name.isEmpty() || ! isInPresetsFolder (file.path) || ! isRegularFileAt (file.path))
        return DeleteResult::failed;

    // The framework's own trash move writes no restore information, and its file
    // move copies across file systems without checking the copy. A file the trash
    // cannot take stays until the user agrees to delete it for good.
    DeleteResult result;
    if (mode == DeleteMode::toTrash)
    {
        if (! moveFileToTrash (file.path))
            return DeleteResult::trashRefused;
        result = DeleteResult::trashed;
    }
    else
    {
        if (! removeFileAt (file.path))
            return DeleteResult::failed;
        result = DeleteResult::deleted;
    }

    replaceListEntry (kest::settings::keys::favourites, presetKey (true, file.name), {});
    replaceListEntry (kest::settings::keys::recentPresets, presetKey (true, file.name), {});
    return result;
}

juce::StringArray readListSetting (const juce::String& key)
{
    return splitList (kest::settings::readText (key));
}

void writeListSetting (const juce::String& key, const juce::StringArray& list)
{
    kest::settings::write (key, joinList (list));
}

void replaceListEntry (const juce::String& key, const juce::String& oldEntry, const juce::String& newEntry)
{
    // Replacing an entry by itself would otherwise drop it as a duplicate.
    if (oldEntry == newEntry)
        return;

    updateList (key, [oldEntry, newEntry] (juce::StringArray& list)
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
    updateList (kest::settings::keys::favourites, [added, removed] (juce::StringArray& list)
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
    updateList (kest::settings::keys::recentPresets, [key] (juce::StringArray& list)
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

    updateList (kest::settings::keys::hiddenPresets, [name, hidden] (juce::StringArray& list)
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
