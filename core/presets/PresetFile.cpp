#include "core/presets/PresetFile.h"
#include "core/presets/PresetStore.h"
#include "core/xml/NumberText.h"
#include "core/xml/UntrustedXml.h"
#include "kit/files/ReplaceFileContents.h"

#include <cmath>

namespace corvane
{
namespace
{
constexpr const char* rootTag = "VAMORPRESET";
constexpr const char* nameAttribute = "presetName";
constexpr const char* categoryAttribute = "presetCategory";
constexpr const char* tagsAttribute = "presetTags";
constexpr const char* descriptionAttribute = "presetDescription";

// The file's text, or nothing when it cannot be opened, is larger than the limit
// (checked before reading and again while reading, in case it grows meanwhile) or
// is anything but a regular file (a FIFO would block the open, a device may never end).
std::optional<juce::String> readLimitedText (const std::string& path)
{
    const auto data = readFileAt (path, (size_t) maxPresetFileBytes);
    if (! data.has_value())
        return {};

    return untrustedText (data->data(), (int) data->size());
}

bool isNumberText (const juce::String& v)
{
    return v.isNotEmpty() && v.containsOnly ("0123456789.-+eE") && v.containsAnyOf ("0123456789");
}
} // namespace

bool isReservedPresetAttribute (const juce::String& name)
{
    return name == nameAttribute || name == categoryAttribute || name == tagsAttribute || name == descriptionAttribute;
}

juce::StringArray parsePresetTags (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",;", "\"");

    juce::StringArray tags;
    for (auto token : tokens)
    {
        token = token.trim();
        while (token.startsWithChar ('#'))
            token = token.substring (1);
        token = token.trim().toLowerCase();

        if (token.isNotEmpty() && ! tags.contains (token))
            tags.add (token);
    }
    return tags;
}

namespace
{
juce::XmlElement presetElement (const PresetRecord& record)
{
    juce::XmlElement xml (rootTag);

    for (const auto& v : record.values)
    {
        const auto id = v.name.toString();
        const auto number = static_cast<double> (v.value);
        // Nothing the reader would drop again (and no name that breaks the document).
        if (isSessionParameter (id) || isReservedPresetAttribute (id)
            || ! juce::XmlElement::isValidXmlName (id) || ! std::isfinite (number))
            continue;
        xml.setAttribute (v.name, number);
    }

    const auto category = record.meta.category.trim();
    xml.setAttribute (nameAttribute, record.name.trim());
    xml.setAttribute (categoryAttribute, category.isEmpty() ? juce::String ("User") : category);
    xml.setAttribute (tagsAttribute, record.meta.tags.joinIntoString (", "));
    xml.setAttribute (descriptionAttribute, record.meta.description.trim());
    return xml;
}
} // namespace

bool writePresetFile (const juce::File& file, const PresetRecord& record)
{
    return writePresetFile (userPresetPathOf (file), record);
}

bool writePresetFile (const UserPresetPath& file, const PresetRecord& record)
{
    juce::MemoryOutputStream text;
    presetElement (record).writeTo (text);

    // A preset kept elsewhere and linked in is saved where it lies. A link to anything
    // else (a pack's link to a dotfile or to the settings file) is replaced by the
    // preset itself, and what it led to stays as it was.
    const auto leadsToAPreset = [] (const std::string& linked) { return readPresetFile (UserPresetPath { linked, {} }).has_value(); };
    return kest::replaceFileContentsAt (file.path, text.getData(), text.getDataSize(), leadsToAPreset).wasOk();
}

PresetRecord storedPresetRecord (const PresetRecord& record)
{
    // The writer's text read back by the reader: equal to reading the file, without the file.
    if (auto stored = readPresetText (presetElement (record).toString(), record.name))
        return *stored;
    return record;
}

std::optional<PresetRecord> readPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return {};
    return readPresetFile (userPresetPathOf (file));
}

std::optional<PresetRecord> readPresetFile (const UserPresetPath& file)
{
    if (file.isEmpty() || ! isRegularFileAt (file.path))
        return {};

    const auto text = readLimitedText (file.path);
    if (! text.has_value())
        return {};

    return readPresetText (*text, file.name);
}

std::optional<PresetRecord> readPresetText (const juce::String& text, const juce::String& fallbackName)
{
    // A preset is one element; a few more tags allow comments and foreign children.
    const auto root = parseUntrustedXml (text, XmlLimits { 256, 1024 });
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
        return {};

    PresetRecord record;
    record.name = root->hasAttribute (nameAttribute) ? root->getStringAttribute (nameAttribute)
                                                     : fallbackName;

    record.meta.category = root->getStringAttribute (categoryAttribute, "User").trim();
    if (record.meta.category.isEmpty())
        record.meta.category = "User";

    record.meta.tags = parsePresetTags (root->getStringAttribute (tagsAttribute));
    record.meta.description = root->getStringAttribute (descriptionAttribute).trim();

    for (int i = 0; i < root->getNumAttributes(); ++i)
    {
        const auto name = root->getAttributeName (i);
        if (isReservedPresetAttribute (name))
            continue;

        const auto v = root->getAttributeValue (i).trim();
        if (! isNumberText (v))
            continue;

        const double number = withBoundedExponent (v).getDoubleValue();
        if (std::isfinite (number))
            record.values.set (name, number);
    }

    return record;
}
} // namespace corvane
