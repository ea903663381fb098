#pragma once

#include "kit/CachedDropShadow.h"
#include "kit/KeyboardKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kest
{
// A card for naming and describing a preset: name, category, tag chips with
// completion and a one-line description, over a blurred, darkened picture of
// the component it covers. It owns itself: show() adds it to the parent, and it
// deletes itself after SAVE or CANCEL, or at once when the parent goes.
class PresetMetaPlate : public juce::Component,
                        private juce::TextEditor::Listener,
                        private juce::ComponentListener
{
public:
    struct Values
    {
        juce::String name;
        juce::String category;
        juce::StringArray tags;
        juce::String description;
    };

    struct Options
    {
        juce::StringArray categories; // menu order; empty means just "User"
        std::function<juce::StringArray (const juce::String&)> tagNormaliser; // empty: normaliseTags
        juce::StringArray suggestions; // offered for completion, best first
        // What is wrong with a typed name, said in the card before anything is
        // saved; empty when it will do. Asked only when the name is editable.
        std::function<juce::String (const juce::String&)> checkName {};
    };

    // Called with the final values: true when they were saved and the card may
    // close; false keeps it open with everything typed (the caller says why).
    using SaveCallback = std::function<bool (const Values&)>;

    // The plate draws the boxes' frames and focus rings, so a box's focus
    // change repaints the whole plate.
    struct Box : juce::TextEditor
    {
        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;
    };

    // The chips that fit on the tag row, then the "+N" overflow chip when some
    // do not, then the tag input or the "+ ADD TAG" chip.
    struct ChipLayout
    {
        std::vector<juce::Rectangle<int>> rects;
        int fitted = 0;
    };

    // Covers `parent` with a new plate drawn `scale` times larger (its bounds are
    // the parent's size divided by scale) and focuses the first box. The plate
    // deletes itself; the caller keeps no ownership. onSave may delete the parent.
    static PresetMetaPlate* show (juce::Component& parent, const juce::String& title, bool nameEditable,
                                  Values values, Options options, SaveCallback onSave, float scale);

    // A category the list does not hold (a preset filed elsewhere) is kept: it is
    // offered after the list's and stays chosen unless the user picks another.
    PresetMetaPlate (juce::Image backdrop, juce::String title, bool nameEditable, Values values, Options options,
                     SaveCallback onSave);
    ~PresetMetaPlate() override;

    // The default tag rule: split at commas, trim, drop leading '#', lower case,
    // no empties, no repeats, in order of first occurrence.
    static juce::StringArray normaliseTags (const juce::String& text);

    // Hides the plate and deletes it later; no callback. Does nothing twice.
    void close();
    // Reports the values and closes once they were saved; with an editable name
    // that is empty or that checkName finds wrong, it focuses the name box instead.
    void save();

    // A line in the card saying what kept the values from being saved; cleared
    // when the name changes. Empty hides it.
    void showProblem (const juce::String& text);
    const juce::String& getProblem() const noexcept { return problem; }

    Values collectValues() const;
    juce::String completeTag() const; // the suggestion Tab would take, or empty

    juce::Rectangle<int> getCardBounds() const;
    ChipLayout chipLayout() const;
    const juce::StringArray& getTags() const noexcept { return tags; }
    const juce::StringArray& getCategories() const noexcept { return options.categories; }
    int getCategoryIndex() const noexcept { return categoryIndex; }
    bool isTagInputOpen() const noexcept { return tagInputOpen; }
    bool isClosing() const noexcept { return closing; }
    const juce::Image& getBackdrop() const noexcept { return backdrop; }
    Box& getNameBox() noexcept { return nameBox; }
    Box& getDescriptionBox() noexcept { return descriptionBox; }
    Box& getTagBox() noexcept { return tagBox; }

    // The picture paint gives, drawn step by step without the layer it keeps.
    void paintUncached (juce::Graphics& g);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    enum Hover
    {
        hoverNothing = 0,
        hoverSave = 1,
        hoverCancel = 2,
        hoverAddTag = 3,
        hoverCategory = 4,
        hoverChip = 10
    };

    juce::WeakReference<juce::Component> watchedParent;
    juce::Image backdrop; // the parent at half scale, blurred; null when the snapshot failed
    juce::String title;
    bool nameEditable;
    Options options;
    SaveCallback onSave;
    Box nameBox, descriptionBox, tagBox;
    juce::String problem;
    juce::StringArray tags;
    int categoryIndex = 0;
    bool tagInputOpen = false;
    int hoverTarget = hoverNothing;
    bool closing = false;
    CachedDropShadow cardShadow; // the card's wide shadow, blurred once, not on every keystroke
    juce::Image staticLayer; // what stays the same while the plate is open, at staticLayerScale pixels a unit
    float staticLayerScale = 0.0f;
    juce::Rectangle<int> staticLayerArea; // the plate's bounds it was drawn for
    // It takes every key, so no component behind it may get the keyboard back
    // (the window returning from a menu would give it to the one that had it).
    KeyboardKeeper keyboardKeeper { *this, [this]
                                    {
                                        if (! closing)
                                            (nameEditable ? nameBox : descriptionBox).grabKeyboardFocus();
                                    } };

    static void styleBox (Box& box, const juce::Font& font, juce::Colour text);
    // A field is its well (fill and inner shadow) under its frame (focus ring
    // and outline); a key is its shadow under the rest (drawPlateKey).
    static void drawFieldWell (juce::Graphics& g, juce::Rectangle<int> field);
    static void drawFieldFrame (juce::Graphics& g, juce::Rectangle<int> field, bool focused);
    static void drawPlateKey (juce::Graphics& g, juce::Rectangle<int> key, const juce::String& text, bool hovered,
                              bool primary);
    static void drawScrew (juce::Graphics& g, juce::Point<float> centre);
    // paint is the layer of paintBackground and paintCardDetails, kept, then paintLiveParts.
    void makeStaticLayer (float pixelScale);
    void paintBackground (juce::Graphics& g);
    void paintBackgroundInPixels (juce::Graphics& g, float pixelScale);
    void paintCardFace (juce::Graphics& g);
    void paintCardDetails (juce::Graphics& g);
    void paintLiveParts (juce::Graphics& g);
    void paintTagRow (juce::Graphics& g);

    juce::StringArray normalise (const juce::String& text) const;
    void addTags (const juce::StringArray& newTags);
    void commitTag();
    void commitTypedTags();
    void takeCompletion (const juce::String& completion);
    void openTagInput();
    void showCategoryMenu();
    void watchParent (juce::Component& parent);
    void layOutAndRepaint();
    int targetAt (juce::Point<int> p) const;

    void textEditorTextChanged (juce::TextEditor& box) override;
    void textEditorReturnKeyPressed (juce::TextEditor& box) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& box) override;
    void textEditorFocusLost (juce::TextEditor& box) override;
    void componentBeingDeleted (juce::Component& component) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMetaPlate)
};
} // namespace kest
