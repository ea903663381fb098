#include "editor/PlateOptions.h"

#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetFile.h"

namespace corvane::ui
{
kest::PresetMetaPlate::Options plateOptions()
{
    kest::PresetMetaPlate::Options options;

    options.categories.add ("User");
    options.categories.addArray (presetCategories());

    options.tagNormaliser = [] (const juce::String& text) { return parsePresetTags (text); };

    for (const auto& preset : orderedFactoryPresets())
        for (const auto& tag : preset.tags)
            options.suggestions.addIfNotAlreadyThere (tag);
    options.suggestions.sort (true);

    return options;
}
} // namespace corvane::ui
