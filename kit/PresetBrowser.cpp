/*
 * Search for the preset list: searchWords turns the typed text into words, and Item::matches keeps
 * an item only when every one of those words appears in one of its text fields.
 */
#include "kit/PresetBrowser.h"

namespace kest
{
bool PresetBrowser::Item::matches (const juce::StringArray& words) const
{
    for (const auto& word : words)
    {
        if (name.indexOfIgnoreCase (word) < 0 && category.indexOfIgnoreCase (word) < 0
            && description.indexOfIgnoreCase (word) < 0 && tags.joinIntoString (" ").indexOfIgnoreCase (word) < 0)
            return false;
    }
    // An empty word list matches every item.
    return true;
}

juce::StringArray PresetBrowser::searchWords (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text.trim(), " ", "");

    juce::StringArray words;
    for (auto piece : pieces)
    {
        // Every leading '#' is removed, so "##drums" becomes "drums", and a lone "#" becomes empty
        // and is dropped.
        while (piece.startsWithChar ('#'))
            piece = piece.substring (1);
        piece = piece.trim();
        if (piece.isNotEmpty())
            words.add (piece);
    }
    return words;
}
} // namespace kest
