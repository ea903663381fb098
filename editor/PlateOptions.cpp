/*
 * Builds the options for the preset metadata cards. The categories are "User" followed by the
 * factory ones. Tags typed in are normalised by parsePresetTags. The suggestions are each distinct
 * factory tag, sorted. checkName turns each name fault into a message to show.
 */
#include "editor/PlateOptions.h"

#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetFile.h"
#include "core/presets/PresetStore.h"

namespace corvane::ui
{
kest::PresetMetaPlate::Options plateOptions()
{
    kest::PresetMetaPlate::Options options;

    // "User" is added first, so it heads the category list.
    options.categories.add ("User");
    options.categories.addArray (presetCategories());

    options.tagNormaliser = [] (const juce::String& text) { return parsePresetTags (text); };

    for (const auto& preset : orderedFactoryPresets())
        for (const auto& tag : preset.tags)
            options.suggestions.addIfNotAlreadyThere (tag);
    // The true flag sorts the suggestions ignoring case.
    options.suggestions.sort (true);

    // Said in the card, which stays open with what was typed.
    options.checkName = [] (const juce::String& name) -> juce::String
    {
        switch (presetNameFault (name))
        {
            case PresetNameFault::unusable:         return "Please give the preset a name a file can have.";
            case PresetNameFault::controlCharacter: return "A name can't hold tabs, line breaks or other control characters.";
            case PresetNameFault::tooLong:          return "This name is too long for a file. Please shorten it.";
            case PresetNameFault::none:             break;
        }
        // An empty string means the name is accepted.
        return {};
    };

    return options;
}
} // namespace corvane::ui
