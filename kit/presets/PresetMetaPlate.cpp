/*
 * Builds and runs an overlay card over a blurred snapshot of its parent, where a preset's name,
 * description, category and tags are edited. show() creates the plate, sizes it to the parent in
 * unscaled units, focuses a box and listens to the parent, so the plate deletes itself when the
 * parent does. Typed tags pass through normalise() into the `tags` array, and chipLayout() lays
 * them out as chips; the last rect in that layout is always the add-tag button or the open tag
 * input. Mouse presses go through targetAt() to save, cancel, the category menu, chip removal or
 * the tag input. save() collects the values, checks the name and calls onSave, and close() hides
 * the plate now and deletes it later.
 */
#include "kit/presets/PresetMetaPlate.h"
#include "kit/graphics/Palette.h"
#include "kit/presets/PresetMetaPlateBackdrop.h"
#include "kit/presets/PresetMetaPlateLayout.h"

#include <cmath>

namespace kest
{
namespace
{
using namespace plateLayout;

// Halves away from zero: the card's place must not depend on the framework's
// round-half-to-even.
int nearest (float v) { return (int) std::lround (v); }

// True only when the key code matches and none of shift, ctrl or alt is held, so Shift+Return or
// Ctrl+Escape does not save or close.
bool plainKey (const juce::KeyPress& key, int code)
{
    const auto mods = key.getModifiers();
    return key.getKeyCode() == code && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
}
} // namespace

// The plate draws the focus ring of the field the box sits in.
void PresetMetaPlate::Box::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);

    // A box whose parent is not a plate repaints nothing here; otherwise only the card is
    // repainted, because the ring is drawn on it.
    if (auto* plate = dynamic_cast<PresetMetaPlate*> (getParentComponent()))
        plate->repaint (plate->getCardBounds());
}

void PresetMetaPlate::Box::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    if (auto* plate = dynamic_cast<PresetMetaPlate*> (getParentComponent()))
        plate->repaint (plate->getCardBounds());
}

// The plate is not owned by the parent. It deletes itself through close() or
// componentBeingDeleted(), so the returned pointer must not be deleted by the caller.
PresetMetaPlate* PresetMetaPlate::show (juce::Component& parent, const juce::String& title, bool nameEditable,
                                        Values values, Options options, SaveCallback onSave, float scale)
{
    jassert (scale > 0.0f);

    // The backdrop is taken before the plate is added, so the snapshot shows the parent without
    // the plate.
    auto* plate = new PresetMetaPlate (makePlateBackdrop (parent), title, nameEditable, std::move (values),
                                       std::move (options), std::move (onSave));
    // Bounds are the parent's size divided by scale, then scaled back by the transform, so the
    // plate covers the parent exactly: an 800x600 parent at scale 2 gives a 400x300 plate.
    plate->setBounds (0, 0, nearest ((float) parent.getWidth() / scale), nearest ((float) parent.getHeight() / scale));
    plate->setTransform (juce::AffineTransform::scale (scale));
    parent.addAndMakeVisible (plate);
    plate->watchParent (parent);
    // Focus is only asked for when the plate is actually on screen.
    plate->toFront (plate->isShowing());

    if (nameEditable)
    {
        // All of the name selected with the caret after it: selectAll() leaves the
        // caret at the start, where it stands over the first letter.
        plate->nameBox.setCaretPosition (0);
        plate->nameBox.setHighlightedRegion ({ 0, plate->nameBox.getTotalNumChars() });
    }

    // An editable name gets the focus; otherwise the description does.
    if (plate->isShowing())
        (nameEditable ? plate->nameBox : plate->descriptionBox).grabKeyboardFocus();

    return plate;
}

PresetMetaPlate::PresetMetaPlate (juce::Image backdropImage, juce::String titleText, bool editable, Values values,
                                  Options optionsToUse, SaveCallback saveCallback)
    : backdrop (std::move (backdropImage)),
      title (std::move (titleText)),
      nameEditable (editable),
      options (std::move (optionsToUse)),
      onSave (std::move (saveCallback)),
      cardShadow (cardDropShadow())
{
    // An empty list gets "User", so categoryIndex always indexes a real entry in collectValues().
    if (options.categories.isEmpty())
        options.categories.add ("User");

    const auto hint = palette::ember300.withAlpha ((juce::uint8) 0x99);

    // A read-only name is drawn at a lower alpha than an editable one.
    styleBox (nameBox, makeFont (2, 15.0f, 0.02f), editable ? palette::ember50 : palette::ember50.withAlpha ((juce::uint8) 0x8c));
    nameBox.setText (values.name, false);
    if (! editable)
    {
        nameBox.setReadOnly (true);
        nameBox.setCaretVisible (false);
    }

    styleBox (descriptionBox, makeFont (4, 13.0f, 0.0f), palette::ember200);
    descriptionBox.setText (values.description, false);
    descriptionBox.setTextToShowWhenEmpty ("One line, optional", hint);

    styleBox (tagBox, tagFont(), palette::ember200);
    tagBox.setIndents (6, 0);
    tagBox.setTextToShowWhenEmpty ("tag", hint);
    // At most 32 characters can be typed into the tag box.
    tagBox.setInputRestrictions (32);

    // All three boxes are added hidden. Only name and description are shown here; tagBox is shown
    // only while the tag input is open.
    for (auto* box : { &nameBox, &descriptionBox, &tagBox })
    {
        box->addListener (this);
        addChildComponent (box);
    }

    nameBox.setVisible (true);
    descriptionBox.setVisible (true);

    // Incoming tags are joined and normalised the way typed ones are, so duplicates and stray '#'
    // or case are cleaned up.
    tags = normalise (values.tags.joinIntoString (","));

    // Saving must not refile a preset under the first category just because the
    // list does not know its own (an older version's, another machine's).
    if (values.category.isNotEmpty() && ! options.categories.contains (values.category))
        options.categories.add (values.category);
    // indexOf gives -1 for an empty category, which becomes 0, the first entry.
    categoryIndex = juce::jmax (0, options.categories.indexOf (values.category));

    setWantsKeyboardFocus (true);
    // mouseDown takes the focus itself, except for a press on the completion,
    // which must leave the tag box focused so the tag input stays open.
    setMouseClickGrabsKeyboardFocus (false);
}

// watchedParent is null once the parent has been deleted, so the listener is only removed from a
// parent that still exists.
PresetMetaPlate::~PresetMetaPlate()
{
    if (auto* parent = watchedParent.get())
        parent->removeComponentListener (this);

    for (auto* box : { &nameBox, &descriptionBox, &tagBox })
        box->removeListener (this);
}

void PresetMetaPlate::watchParent (juce::Component& parent)
{
    watchedParent = &parent;
    parent.addComponentListener (this);
}

void PresetMetaPlate::styleBox (Box& box, const juce::Font& font, juce::Colour text)
{
    box.setFont (font);
    box.applyFontToAllText (font);
    box.setJustification (juce::Justification::centredLeft);
    box.setIndents (10, 0);
    box.setBorder ({});

    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
        box.setColour (id, juce::Colours::transparentBlack);

    box.setColour (juce::TextEditor::textColourId, text);
    box.setColour (juce::TextEditor::highlightedTextColourId, text);
    box.setColour (juce::TextEditor::highlightColourId, palette::gold.withAlpha ((juce::uint8) 0x4c));
    box.setColour (juce::CaretComponent::caretColourId, palette::paleGold);
}

// Example: " #Punchy, drums ,punchy,," gives ["punchy", "drums"]. Each piece is trimmed, leading
// '#' are dropped and the rest is lowercased. Empty pieces and repeats are skipped, and first
// appearances keep their order.
juce::StringArray PresetMetaPlate::normaliseTags (const juce::String& text)
{
    juce::StringArray result;

    for (const auto& piece : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto tag = piece.trim().trimCharactersAtStart ("#").trim().toLowerCase();

        if (tag.isNotEmpty() && ! result.contains (tag))
            result.add (tag);
    }

    return result;
}

juce::StringArray PresetMetaPlate::normalise (const juce::String& text) const
{
    // A custom normaliser replaces the default one entirely.
    return options.tagNormaliser ? options.tagNormaliser (text) : normaliseTags (text);
}

// Each tag is normalised again, so a normaliser that splits or rewrites still applies. The layout
// is redone after each tag is added.
void PresetMetaPlate::addTags (const juce::StringArray& newTags)
{
    for (const auto& tag : newTags)
    {
        for (const auto& again : normalise (tag))
        {
            if (! tags.contains (again))
            {
                tags.add (again);
                layOutAndRepaint();
            }
        }
    }
}

// The whole box text is committed, including anything after the last comma.
void PresetMetaPlate::commitTag()
{
    addTags (normalise (tagBox.getText()));
    tagBox.clear();
    layOutAndRepaint();
}

void PresetMetaPlate::commitTypedTags()
{
    // Keys can arrive faster than the change message: only the text up to the
    // last comma is finished, so "drums" typed on after "punchy," stays whole.
    const auto text = tagBox.getText();
    // Called only when the text holds a comma. Example: "punchy,dr" has its comma at 6, so
    // "punchy" is added and "dr" is put back.
    const auto comma = text.lastIndexOfChar (',');
    addTags (normalise (text.substring (0, comma)));
    tagBox.clear();

    // setText without notification does not re-enter textEditorTextChanged().
    if (const auto rest = text.substring (comma + 1).trimStart(); rest.isNotEmpty())
        tagBox.setText (rest, false);

    layOutAndRepaint();
}

// The prefix is lowercased, but suggestions are compared as stored. The first one, in options
// order, that extends the prefix, differs from it and is not already a tag wins.
juce::String PresetMetaPlate::completeTag() const
{
    const auto prefix = tagBox.getText().trim().toLowerCase();

    if (prefix.isEmpty())
        return {};

    for (const auto& suggestion : options.suggestions)
        if (suggestion.startsWith (prefix) && suggestion != prefix && ! tags.contains (suggestion))
            return suggestion;

    return {};
}

void PresetMetaPlate::takeCompletion (const juce::String& completion)
{
    tagBox.setText (completion, false);
    commitTag();
}

PresetMetaPlate::Values PresetMetaPlate::collectValues() const
{
    Values values;
    values.name = nameBox.getText().trim();
    values.category = options.categories[categoryIndex];
    values.tags = tags;

    // Text still in the tag box counts as tags, so an unfinished tag is not lost on save.
    if (tagBox.getText().trim().isNotEmpty())
        for (const auto& tag : normalise (tagBox.getText()))
            values.tags.addIfNotAlreadyThere (tag);

    values.description = descriptionBox.getText().trim();
    return values;
}

void PresetMetaPlate::save()
{
    // After close() has begun, a further Return or click does nothing.
    if (closing)
        return;

    const auto values = collectValues();

    // An empty name blocks saving with no message; only the focus moves back to the name.
    if (nameEditable && values.name.isEmpty())
    {
        nameBox.grabKeyboardFocus();
        return;
    }

    if (nameEditable && options.checkName)
    {
        // checkName returns problem text; any non-empty text blocks the save and is shown on the
        // card.
        if (const auto wrong = options.checkName (values.name); wrong.isNotEmpty())
        {
            showProblem (wrong);
            nameBox.grabKeyboardFocus();
            return;
        }
    }

    // The callback may delete the parent, and with it this plate: call a copy,
    // and close only while the plate is still there.
    juce::Component::SafePointer<PresetMetaPlate> self (this);

    // With no callback the plate just closes; a callback that returns false keeps it open.
    bool saved = true;
    if (auto callback = onSave)
        saved = callback (values);

    if (self != nullptr && saved)
        close();
}

void PresetMetaPlate::showProblem (const juce::String& text)
{
    // Only a changed problem text causes a repaint.
    if (text == problem)
        return;
    problem = text;
    repaint (getCardBounds());
}

void PresetMetaPlate::close()
{
    if (closing)
        return;

    closing = true;
    // The plate is hidden at once and deleted on a later message-loop turn, so callers still on
    // the stack (mouseDown, key handlers) can return through it. The SafePointer skips the delete
    // if componentBeingDeleted() already deleted the plate.
    setVisible (false);
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<PresetMetaPlate> (this)]
                                     { delete self.getComponent(); });
}

juce::Rectangle<int> PresetMetaPlate::getCardBounds() const
{
    // nearest() rounds halves away from zero: a plate 501 wide with a 480-wide card gives 250.5 -
    // 240 = 10.5, which becomes 11.
    return { nearest ((float) getWidth() / 2.0f - (float) cardWidth / 2.0f),
             nearest ((float) getHeight() / 2.0f - (float) cardHeight / 2.0f), cardWidth, cardHeight };
}

// Chips run left to right from x0 + 5, 20 high with 6-pixel gaps, and stop once one would not
// leave room for the final rect before limit. Every chip but the last must also leave 40 pixels
// for the overflow marker. The rects are the fitted chips, then the 34-wide marker if any tag did
// not fit, then the add-tag button or 120-wide input.
PresetMetaPlate::ChipLayout PresetMetaPlate::chipLayout() const
{
    const auto card = getCardBounds();
    const auto x0 = card.getX() + 34;
    const auto y = card.getY() + 144;
    const auto limit = x0 + 407;
    const auto font = tagFont();
    const auto lastWidth = tagInputOpen ? 120 : ceilWidth (font, addTagText) + 16;

    ChipLayout layout;
    auto x = x0 + 5;

    for (int i = 0; i < tags.size(); ++i)
    {
        const auto w = ceilWidth (font, tags[i].toUpperCase()) + 26;
        const auto overflowRoom = i == tags.size() - 1 ? 0 : 40;

        if (x + w + 6 + lastWidth + overflowRoom > limit)
            break;

        layout.rects.push_back ({ x, y, w, 20 });
        ++layout.fitted;
        x += w + 6;
    }

    if (layout.fitted < tags.size())
    {
        layout.rects.push_back ({ x, y, 34, 20 });
        x += 40;
    }

    layout.rects.push_back ({ x, y, lastWidth, 20 });
    return layout;
}

void PresetMetaPlate::resized()
{
    const auto card = getCardBounds();
    nameBox.setBounds (onCard (card, 35, 82, 248, 28));
    descriptionBox.setBounds (onCard (card, 35, 198, 410, 28));
    // The tag box follows the last rect, so it sits after the chips and widens when the input
    // opens.
    tagBox.setBounds (chipLayout().rects.back());
}

void PresetMetaPlate::layOutAndRepaint()
{
    resized();
    repaint();
}

// Keys and the category field are tested before the chips. The last rect only counts as add-tag
// while the input is closed, since otherwise tagBox covers it. Chip targets are hoverChip plus the
// chip index, which mouseDown reads back.
int PresetMetaPlate::targetAt (juce::Point<int> p) const
{
    const auto card = getCardBounds();

    if (saveKey (card).contains (p))
        return hoverSave;
    if (cancelKey (card).contains (p))
        return hoverCancel;
    if (categoryField (card).contains (p))
        return hoverCategory;

    const auto layout = chipLayout();

    if (! tagInputOpen && layout.rects.back().contains (p))
        return hoverAddTag;

    for (int i = 0; i < layout.fitted; ++i)
        if (layout.rects[(size_t) i].contains (p))
            return hoverChip + i;

    return hoverNothing;
}

void PresetMetaPlate::mouseMove (const juce::MouseEvent& event)
{
    if (const auto target = targetAt (event.getPosition()); target != hoverTarget)
    {
        hoverTarget = target;
        repaint (getCardBounds()); // every hover mark is on the card
    }
}

void PresetMetaPlate::mouseExit (const juce::MouseEvent&)
{
    // Into a text box or out of the window: nothing of the plate's is under the pointer.
    if (hoverTarget != hoverNothing)
    {
        hoverTarget = hoverNothing;
        repaint (getCardBounds());
    }
}

void PresetMetaPlate::mouseDown (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    const auto target = targetAt (p);
    const auto input = chipLayout().rects.back();
    // The completion hint is drawn in the input's row, to the right of it. A press there that hits
    // no target takes the completion before focus moves, so tagBox stays focused.
    const auto onCompletion = tagInputOpen && p.y >= input.getY() && p.y <= input.getBottom() && p.x >= input.getRight();
    const auto completion = target == hoverNothing && onCompletion ? completeTag() : juce::String();

    if (completion.isNotEmpty())
    {
        takeCompletion (completion);
        return;
    }

    // Moving the focus off tagBox runs textEditorFocusLost(), which commits typed text and closes
    // the input before the target acts.
    grabKeyboardFocus();

    if (target == hoverSave)
        save();
    else if (target == hoverCancel)
        close();
    else if (target == hoverCategory)
        showCategoryMenu();
    else if (target >= hoverChip)
    {
        // The hover target is reset, because after removal the same index names the next chip.
        tags.remove (target - hoverChip);
        hoverTarget = hoverNothing;
        layOutAndRepaint();
    }
    else if (! tagInputOpen && (target == hoverAddTag || tagsField (getCardBounds()).contains (p)))
        openTagInput();
}

void PresetMetaPlate::openTagInput()
{
    tagInputOpen = true;
    // resized() runs before the box is shown, so it appears at the open, 120-wide size.
    resized();
    tagBox.setVisible (true);
    tagBox.grabKeyboardFocus();
    repaint();
}

bool PresetMetaPlate::keyPressed (const juce::KeyPress& key)
{
    if (plainKey (key, juce::KeyPress::returnKey))
        save();
    else if (plainKey (key, juce::KeyPress::escapeKey))
        close();
    else if (plainKey (key, juce::KeyPress::tabKey) && tagInputOpen)
        if (const auto completion = completeTag(); completion.isNotEmpty())
            takeCompletion (completion);

    // Every key is reported as handled, so none reach the parent.
    return true;
}

void PresetMetaPlate::showCategoryMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    const juce::Component::SafePointer<PresetMetaPlate> self (this);

    for (int i = 0; i < options.categories.size(); ++i)
    {
        // The item callback runs after the menu closes. The SafePointer covers a plate deleted
        // meanwhile, and jlimit keeps the index inside the current list.
        menu.addItem (options.categories[i], true, i == categoryIndex, [self, i]
        {
            if (self != nullptr)
            {
                self->categoryIndex = juce::jlimit (0, self->options.categories.size() - 1, i);
                self->repaint();
            }
        });
    }

    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (this)
                            .withTargetScreenArea (localAreaToGlobal (categoryField (getCardBounds())))
                            .withMinimumWidth (148));
}

void PresetMetaPlate::textEditorTextChanged (juce::TextEditor& box)
{
    if (&box == &nameBox)
        showProblem ({}); // what was said was about the name as it was

    if (&box != &tagBox)
        return; // the name and description boxes draw their own text

    // A comma finishes the tags before it; see commitTypedTags().
    if (box.getText().containsChar (','))
        commitTypedTags();

    // The completion hint follows the typed text along the tag row.
    const auto row = tagsField (getCardBounds());
    // The whole width of the tag row is repainted, because the hint moves with the typed text.
    repaint (0, row.getY(), getWidth(), row.getHeight());
}

void PresetMetaPlate::textEditorReturnKeyPressed (juce::TextEditor& box)
{
    // Return in a tag box with text commits the tag; in an empty tag box or the other boxes it
    // saves.
    if (&box == &tagBox && box.getText().trim().isNotEmpty())
        commitTag();
    else
        save();
}

void PresetMetaPlate::textEditorEscapeKeyPressed (juce::TextEditor& box)
{
    // The first Escape clears a non-empty tag box, and the next one closes the plate.
    if (&box == &tagBox && box.getText().isNotEmpty())
    {
        tagBox.clear();
        tagBox.repaint();
        repaint();
    }
    else
    {
        close();
    }
}

void PresetMetaPlate::textEditorFocusLost (juce::TextEditor& box)
{
    // While closing, hiding the plate takes focus from the box; nothing is committed then.
    if (&box != &tagBox || closing)
        return;

    if (tagBox.getText().trim().isNotEmpty())
        commitTag();

    tagInputOpen = false;
    tagBox.setVisible (false);
    layOutAndRepaint();
}

void PresetMetaPlate::componentBeingDeleted (juce::Component& component)
{
    // The parent does not own its children: without this the plate would outlive it.
    component.removeComponentListener (this);
    watchedParent = nullptr;
    delete this;
}

//==============================================================================
} // namespace kest
