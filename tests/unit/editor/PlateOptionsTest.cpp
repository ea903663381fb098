/*
 * Checks the options plateOptions gives a preset card: the fixed category list with User first, a
 * tag normaliser following the preset file's rule, and suggestions built from every factory
 * preset's tags.
 */
#include "core/presets/FactoryPresets.h"
#include "editor/PlateOptions.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
TEST (PlateOptions, UserAndTheFactoryCategoriesThePresetTagRuleAndEachFactoryTagOnce)
{
    const auto options = corvane::ui::plateOptions();

    EXPECT_EQ (options.categories,
               juce::StringArray ({ "User", "Drums", "Vocal", "Bass", "Guitar", "Keys / Synth", "Mix Bus", "Master" }));

    // The preset file's rule: ";" splits too, which the card's own default does not.
    ASSERT_TRUE (options.tagNormaliser);
    // The input is split on ";" and ",", with "#" stripped, case lowered, and empty pieces and
    // repeats dropped, so "Drums" and "drums" count once.
    EXPECT_EQ (options.tagNormaliser ("Drums; #Bus, drums ,, ##LOUD"), juce::StringArray ({ "drums", "bus", "loud" }));

    std::set<juce::String> factoryTags;
    for (const auto& preset : corvane::orderedFactoryPresets())
        for (const auto& tag : preset.tags)
            factoryTags.insert (tag);

    ASSERT_FALSE (factoryTags.empty());
    // Equal counts plus the containment loop make the suggestions exactly the distinct factory
    // tags; the std::set compares case-sensitively.
    EXPECT_EQ (options.suggestions.size(), (int) factoryTags.size()) << "each text once";
    for (const auto& tag : factoryTags)
        EXPECT_TRUE (options.suggestions.contains (tag)) << tag;

    // Neighbours are compared ignoring case, so the list must be sorted alphabetically regardless
    // of case.
    for (int i = 1; i < options.suggestions.size(); ++i)
        EXPECT_LE (options.suggestions[i - 1].compareIgnoreCase (options.suggestions[i]), 0)
            << options.suggestions[i - 1] << " before " << options.suggestions[i];
}
} // namespace
