/*
 * Shows a card for editing a preset's name, category, tags and description, over a backdrop image
 * built from the parent. show creates the plate, scales it to cover the parent, and listens to the
 * parent so that the plate deletes itself along with it. The plate places its three text boxes and
 * its tag chips by fixed card offsets, hit-tests mouse presses against those same rectangles, and
 * commits typed tags into a normalised list. Saving gathers the values, hands them to the owner's
 * callback and closes. Closing hides the plate and deletes it asynchronously, and the closing flag
 * turns later saves, closes and tag-box focus losses into no-ops.
 */
#include "kit/PresetMetaPlate.h"
#include "kit/DrawingHelpers.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/PresetMetaPlateBackdrop.h"

#include <cmath>

namespace kest
{
namespace
{
// Card size in unscaled units; the offsets below, paint's 477 and 479 outline sizes and the screw
// positions all assume 480 by 296.
constexpr int cardWidth = 480;
constexpr int cardHeight = 296;

// Halves away from zero: the card's place must not depend on the framework's
// round-half-to-even.
int nearest (float v) { return (int) std::lround (v); }

// Rounded up, so a key or chip is never narrower than its text.
int ceilWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// In typefaceCache's order, index 1 is the condensed semibold face and index 2 the condensed bold
// one.
juce::Font tagFont() { return makeFont (1, 11.0f, 0.12f); }
juce::Font keyFont() { return makeFont (2, 10.0f, 0.2f); }

const juce::String addTagText ("+ ADD TAG");
const juce::String dropDownMark (juce::String::fromUTF8 ("\xe2\x96\xbe"));  // U+25BE
const juce::String removeMark (juce::String::fromUTF8 ("\xc3\x97"));       // U+00D7
const juce::String completionMark (juce::String::fromUTF8 ("\xe2\x87\xa5")); // U+21E5

// Every field is placed relative to the card, so moving getCardBounds moves all of them together.
juce::Rectangle<int> onCard (juce::Rectangle<int> card, int x, int y, int w, int h)
{
    return { card.getX() + x, card.getY() + y, w, h };
}

juce::Rectangle<int> nameField (juce::Rectangle<int> card) { return onCard (card, 34, 81, 250, 30); }
juce::Rectangle<int> categoryField (juce::Rectangle<int> card) { return onCard (card, 298, 81, 148, 30); }
juce::Rectangle<int> tagsField (juce::Rectangle<int> card) { return onCard (card, 34, 139, 412, 30); }
juce::Rectangle<int> descriptionField (juce::Rectangle<int> card) { return onCard (card, 34, 197, 412, 30); }

// Right-aligned to card x 446, the right edge of the fields. For text 30 px wide the key is 58
// wide and starts at card x 388.
juce::Rectangle<int> saveKey (juce::Rectangle<int> card)
{
    const auto w = ceilWidth (keyFont(), "SAVE") + 28;
    return onCard (card, 446 - w, 248, w, 26);
}

// Placed 8 px left of SAVE, so its position depends on saveKey's width.
juce::Rectangle<int> cancelKey (juce::Rectangle<int> card)
{
    const auto w = ceilWidth (keyFont(), "CANCEL") + 28;
    return { saveKey (card).getX() - 8 - w, card.getY() + 248, w, 26 };
}

juce::Path roundedBox (juce::Rectangle<float> r, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (r, corner);
    return path;
}

// Only presses without Shift, Ctrl or Alt count; a modified Return or Escape falls through to
// keyPressed's unconditional true and does nothing.
bool plainKey (const juce::KeyPress& key, int code)
{
    const auto mods = key.getModifiers();
    return key.getKeyCode() == code && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
}
} // namespace

// The plate draws each field's focus ring from hasKeyboardFocus, so it must repaint whenever a box
// gains or loses focus.
void PresetMetaPlate::Box::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);

    if (auto* parent = getParentComponent())
        parent->repaint();
}

void PresetMetaPlate::Box::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    if (auto* parent = getParentComponent())
        parent->repaint();
}

// The returned pointer is not the caller's to delete: the plate deletes itself on close or when
// parent is deleted.
PresetMetaPlate* PresetMetaPlate::show (juce::Component& parent, const juce::String& title, bool nameEditable,
                                        Values values, Options options, std::function<void (const Values&)> onSave,
                                        float scale)
{
    jassert (scale > 0.0f);

    auto* plate = new PresetMetaPlate (makePlateBackdrop (parent), title, nameEditable, std::move (values),
                                       std::move (options), std::move (onSave));
    // Local bounds are the parent's size divided by scale, and the transform scales them back up,
    // so the plate covers the parent exactly. A 960 by 600 parent at scale 1.5 gives 640 by 400
    // local units.
    plate->setBounds (0, 0, nearest ((float) parent.getWidth() / scale), nearest ((float) parent.getHeight() / scale));
    plate->setTransform (juce::AffineTransform::scale (scale));
    parent.addAndMakeVisible (plate);
    // The listener is added after the plate is a child, so the parent's deletion reaches
    // componentBeingDeleted.
    plate->watchParent (parent);
    // Asks for keyboard focus only when the plate is actually on screen.
    plate->toFront (plate->isShowing());

    // Selecting the whole name means the first keystroke replaces it.
    if (nameEditable)
        plate->nameBox.selectAll();

    // A read-only name sends the first focus to the description instead.
    if (plate->isShowing())
        (nameEditable ? plate->nameBox : plate->descriptionBox).grabKeyboardFocus();

    return plate;
}

PresetMetaPlate::PresetMetaPlate (juce::Image backdropImage, juce::String titleText, bool editable, Values values,
                                  Options optionsToUse, std::function<void (const Values&)> saveCallback)
    : backdrop (std::move (backdropImage)),
      title (std::move (titleText)),
      nameEditable (editable),
      options (std::move (optionsToUse)),
      onSave (std::move (saveCallback)),
      cardShadow (juce::DropShadow (juce::Colours::black.withAlpha (0.73f), 40, { 0, 18 }))
{
    // Guarantees at least one category, so options.categories[categoryIndex] and the menu's clamp
    // to size minus 1 always have an entry.
    if (options.categories.isEmpty())
        options.categories.add ("User");

    const auto hint = palette::ember300.withAlpha ((juce::uint8) 0x99);

    // A read-only name is drawn at reduced alpha.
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
    // Limits the tag box to 32 characters.
    tagBox.setInputRestrictions (32);

    // All three boxes report to this plate, but only name and description start visible; the tag
    // box stays hidden until openTagInput.
    for (auto* box : { &nameBox, &descriptionBox, &tagBox })
    {
        box->addListener (this);
        addChildComponent (box);
    }

    nameBox.setVisible (true);
    descriptionBox.setVisible (true);

    // Initial tags pass through the same normaliser as typed ones; joining them with commas makes
    // each one a separate piece.
    tags = normalise (values.tags.joinIntoString (","));
    // An unknown category gives indexOf's -1, which jmax turns into index 0.
    categoryIndex = juce::jmax (0, options.categories.indexOf (values.category));

    setWantsKeyboardFocus (true);
    // mouseDown takes the focus itself, except for a press on the completion,
    // which must leave the tag box focused so the tag input stays open.
    setMouseClickGrabsKeyboardFocus (false);
}

// The plate listens both to its parent and to its own boxes, so it detaches from each before it
// goes.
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

// Background, outlines and shadow are made transparent so the field drawn in paint shows through;
// the box supplies only the text and the caret.
void PresetMetaPlate::styleBox (Box& box, const juce::Font& font, juce::Colour text)
{
    box.setFont (font);
    // setFont affects only text typed afterwards, so the text already in the box is restyled as
    // well.
    box.applyFontToAllText (font);
    box.setJustification (juce::Justification::centredLeft);
    box.setIndents (10, 0);
    box.setBorder ({});

    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
        box.setColour (id, juce::Colours::transparentBlack);

    box.setColour (juce::TextEditor::textColourId, text);
    // Selected text keeps its normal colour, so a selection changes only the background.
    box.setColour (juce::TextEditor::highlightedTextColourId, text);
    box.setColour (juce::TextEditor::highlightColourId, palette::gold.withAlpha ((juce::uint8) 0x4c));
    box.setColour (juce::CaretComponent::caretColourId, palette::paleGold);
}

// Each comma-separated piece is trimmed, stripped of leading '#', trimmed again and lowercased;
// empty pieces and duplicates are dropped and first appearances keep their order. " #Drums,
// drums,,Punchy " gives "drums" and "punchy".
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

// The owner's tagNormaliser, when set, replaces normaliseTags for every tag this plate handles.
juce::StringArray PresetMetaPlate::normalise (const juce::String& text) const
{
    return options.tagNormaliser ? options.tagNormaliser (text) : normaliseTags (text);
}

// Each tag is normalised again, because the normaliser may split it; tags already present are
// skipped, and layout is redone after each one that is added.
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

// Commits the whole text of the tag box, unlike commitTypedTags, which keeps whatever follows the
// last comma.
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
    // Only called when the text holds a comma: for "punchy,dr", "punchy" is added and "dr" goes
    // back into the box.
    const auto comma = text.lastIndexOfChar (',');
    addTags (normalise (text.substring (0, comma)));
    tagBox.clear();

    // trimStart keeps a space after the comma from starting the next tag, and setText without a
    // change message does not re-enter textEditorTextChanged.
    if (const auto rest = text.substring (comma + 1).trimStart(); rest.isNotEmpty())
        tagBox.setText (rest, false);

    layOutAndRepaint();
}

// Returns the first suggestion, in options order, that extends the typed prefix, differs from it
// and is not already a tag. The comparison is case-sensitive against the lowercased prefix.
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
    // Putting the completion in the box and committing adds it as a tag and empties the box.
    tagBox.setText (completion, false);
    commitTag();
}

// Text still sitting in the tag box counts as tags even though it was never committed, so saving
// while typing keeps it.
PresetMetaPlate::Values PresetMetaPlate::collectValues() const
{
    Values values;
    values.name = nameBox.getText().trim();
    values.category = options.categories[categoryIndex];
    values.tags = tags;

    if (tagBox.getText().trim().isNotEmpty())
        for (const auto& tag : normalise (tagBox.getText()))
            values.tags.addIfNotAlreadyThere (tag);

    values.description = descriptionBox.getText().trim();
    return values;
}

// Does nothing once closing, so a second Return or click cannot call onSave twice.
void PresetMetaPlate::save()
{
    if (closing)
        return;

    const auto values = collectValues();

    // An editable name must not be empty; the name box gets the focus instead of saving. A
    // read-only name may be empty.
    if (nameEditable && values.name.isEmpty())
    {
        nameBox.grabKeyboardFocus();
        return;
    }

    // The callback may delete the parent, and with it this plate: call a copy,
    // and close only while the plate is still there.
    juce::Component::SafePointer<PresetMetaPlate> self (this);

    if (auto callback = onSave)
        callback (values);

    if (self != nullptr)
        close();
}

// The plate is hidden at once but deleted later on the message thread, so the click, key or save
// callback that led here can finish running through it. If the parent's deletion has already
// deleted the plate, the SafePointer is null and the delete does nothing.
void PresetMetaPlate::close()
{
    if (closing)
        return;

    closing = true;
    setVisible (false);
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<PresetMetaPlate> (this)]
                                     { delete self.getComponent(); });
}

// Centred, with halves rounded away from zero: a plate 641 wide gives 320.5 minus 240, which is
// 80.5, so the card starts at x 81.
juce::Rectangle<int> PresetMetaPlate::getCardBounds() const
{
    return { nearest ((float) getWidth() / 2.0f - (float) cardWidth / 2.0f),
             nearest ((float) getHeight() / 2.0f - (float) cardHeight / 2.0f), cardWidth, cardHeight };
}

// rects holds the fitted chips in tag order, then an overflow badge when not all tags fit, and
// always a final rect for the add-tag key or open input, so rects.back() is that final element.
PresetMetaPlate::ChipLayout PresetMetaPlate::chipLayout() const
{
    const auto card = getCardBounds();
    const auto x0 = card.getX() + 34;
    const auto y = card.getY() + 144;
    const auto limit = x0 + 407;
    const auto font = tagFont();
    // The open input has a fixed width of 120; the closed key is its text width plus 16.
    const auto lastWidth = tagInputOpen ? 120 : ceilWidth (font, addTagText) + 16;

    ChipLayout layout;
    auto x = x0 + 5;

    for (int i = 0; i < tags.size(); ++i)
    {
        const auto w = ceilWidth (font, tags[i].toUpperCase()) + 26;
        const auto overflowRoom = i == tags.size() - 1 ? 0 : 40;

        // A chip fits only if the final element, plus 40 px for a badge unless this is the last
        // tag, still ends within limit. x starts at card x 39 and limit is card x 441: a 60 px
        // chip followed by an 80 px key needs 39+60+6+80+40 = 225, so it fits.
        if (x + w + 6 + lastWidth + overflowRoom > limit)
            break;

        layout.rects.push_back ({ x, y, w, 20 });
        ++layout.fitted;
        x += w + 6;
    }

    if (layout.fitted < tags.size())
    {
        // The badge is 34 px plus a 6 px gap, the 40 px kept free in the test above.
        layout.rects.push_back ({ x, y, 34, 20 });
        x += 40;
    }

    layout.rects.push_back ({ x, y, lastWidth, 20 });
    return layout;
}

void PresetMetaPlate::resized()
{
    const auto card = getCardBounds();
    // Each box sits 1 px inside its drawn field on every side: the name field's 250 by 30 at (34,
    // 81) becomes 248 by 28 at (35, 82).
    nameBox.setBounds (onCard (card, 35, 82, 248, 28));
    descriptionBox.setBounds (onCard (card, 35, 198, 410, 28));
    // The tag box takes the final layout rect, so it moves along as chips are added or removed.
    tagBox.setBounds (chipLayout().rects.back());
}

void PresetMetaPlate::layOutAndRepaint()
{
    resized();
    repaint();
}

// Keys are tested before fields, and chips come back as hoverChip plus their index. The add-tag
// rect counts only while the input is closed, and the overflow badge is never a target.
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
    // Repaints only when the hovered target changes.
    if (const auto target = targetAt (event.getPosition()); target != hoverTarget)
    {
        hoverTarget = target;
        repaint();
    }
}

void PresetMetaPlate::mouseDown (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    const auto target = targetAt (p);
    const auto input = chipLayout().rects.back();
    // The completion is drawn level with the input and to the right of it, so a press there with
    // the input open counts as a press on it.
    const auto onCompletion = tagInputOpen && p.y >= input.getY() && p.y <= input.getBottom() && p.x >= input.getRight();
    // Any other target wins over the completion.
    const auto completion = target == hoverNothing && onCompletion ? completeTag() : juce::String();

    if (completion.isNotEmpty())
    {
        // Returns before grabKeyboardFocus, so the tag box keeps the focus and the input stays
        // open.
        takeCompletion (completion);
        return;
    }

    // Taking the focus makes an open tag box lose it, so textEditorFocusLost commits or collapses
    // the tag input before the action below runs.
    grabKeyboardFocus();

    if (target == hoverSave)
        save();
    else if (target == hoverCancel)
        close();
    else if (target == hoverCategory)
        showCategoryMenu();
    else if (target >= hoverChip)
    {
        // Fitted chips are tags 0 to fitted minus 1 in order, so target minus hoverChip is the
        // tag's index; the hover is reset because the remaining chips shift left.
        tags.remove (target - hoverChip);
        hoverTarget = hoverNothing;
        layOutAndRepaint();
    }
    else if (! tagInputOpen && (target == hoverAddTag || tagsField (getCardBounds()).contains (p)))
        openTagInput();
}

// The flag is set before resized, so the final rect widens to 120 and the tag box is placed there
// before it is shown.
void PresetMetaPlate::openTagInput()
{
    tagInputOpen = true;
    resized();
    tagBox.setVisible (true);
    tagBox.grabKeyboardFocus();
    repaint();
}

// Returns true for every key, so no key press passes on to the parent while the plate has focus.
bool PresetMetaPlate::keyPressed (const juce::KeyPress& key)
{
    if (plainKey (key, juce::KeyPress::returnKey))
        save();
    else if (plainKey (key, juce::KeyPress::escapeKey))
        close();
    else if (plainKey (key, juce::KeyPress::tabKey) && tagInputOpen)
        if (const auto completion = completeTag(); completion.isNotEmpty())
            takeCompletion (completion);

    return true;
}

void PresetMetaPlate::showCategoryMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // The menu's callback may run after the plate is gone, so each item checks a SafePointer, and
    // jlimit keeps the index inside the category list.
    const juce::Component::SafePointer<PresetMetaPlate> self (this);

    for (int i = 0; i < options.categories.size(); ++i)
    {
        menu.addItem (options.categories[i], true, i == categoryIndex, [self, i]
        {
            if (self != nullptr)
            {
                self->categoryIndex = juce::jlimit (0, self->options.categories.size() - 1, i);
                self->repaint();
            }
        });
    }

    // Anchored to the category field in screen coordinates, with the field's 148 px width as the
    // menu's minimum.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (this)
                            .withTargetScreenArea (localAreaToGlobal (categoryField (getCardBounds())))
                            .withMinimumWidth (148));
}

void PresetMetaPlate::textEditorTextChanged (juce::TextEditor& box)
{
    // Typing or pasting a comma commits the finished tags at once.
    if (&box == &tagBox && box.getText().containsChar (','))
        commitTypedTags();

    repaint();
}

// In the tag box, Return with text commits the tag; in any other box, or in an empty tag box, it
// saves the plate.
void PresetMetaPlate::textEditorReturnKeyPressed (juce::TextEditor& box)
{
    if (&box == &tagBox && box.getText().trim().isNotEmpty())
        commitTag();
    else
        save();
}

// In a tag box that holds text, the first Escape clears it and a second one closes the plate.
void PresetMetaPlate::textEditorEscapeKeyPressed (juce::TextEditor& box)
{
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

// Ignored while closing, because hiding the plate takes focus from the box. Otherwise, leaving the
// tag box commits its text and collapses the input back into the add-tag key.
void PresetMetaPlate::textEditorFocusLost (juce::TextEditor& box)
{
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
    // The listener is removed and watchedParent cleared first, so the destructor does not touch
    // the parent as it goes.
    watchedParent = nullptr;
    // Deleting the plate must be the last step; no member may be used after it.
    delete this;
}

//==============================================================================
void PresetMetaPlate::paint (juce::Graphics& g)
{
    // Painted back to front: backdrop and darkening, card shadow, card surface inside a clip,
    // outlines and screws, title and divider, labels, fields, category text, tags, then keys.
    const auto card = getCardBounds();
    const auto cardF = card.toFloat();
    const auto cardPath = roundedBox (cardF, 10.0f);
    const auto whole = getLocalBounds().toFloat();

    if (backdrop.isValid())
        g.drawImage (backdrop, whole, juce::RectanglePlacement::stretchToFit);

    g.fillAll (palette::ember950.withAlpha (0.6f));
    cardShadow.drawForPath (g, cardPath);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cardPath);

        // Drawn again inside the card clip, so the card shows the backdrop without the 60%
        // darkening that covers the rest of the plate.
        if (backdrop.isValid())
            g.drawImage (backdrop, whole, juce::RectanglePlacement::stretchToFit);

        g.setGradientFill (juce::ColourGradient::vertical (palette::ember800.withAlpha (0.72f), cardF.getY(),
                                                           palette::ember950.withAlpha (0.82f), cardF.getBottom()));
        g.fillRect (card);
        g.setGradientFill (juce::ColourGradient (palette::sheen.withAlpha (0.1f), cardF.getX(), cardF.getY(),
                                                 palette::sheen.withAlpha (0.0f), cardF.getX() + 62.016f, cardF.getY() + 105.7312f,
                                                 false));
        g.fillRect (card);

        // Brushed-metal grain.
        g.setColour (palette::sheen.withAlpha (0.015f));
        // One 1 px line every 3 px across the card's full height.
        for (auto x = card.getX(); x < card.getRight(); x += 3)
            g.fillRect (x, card.getY(), 1, cardHeight);
    }

    glowBox (g, cardPath, palette::sheen.withAlpha (0.28f), 0.0f, 1.0f, 0.0f);
    g.setColour (palette::sheen.withAlpha (0.12f));
    // 477 by 293 is the card inset by 1.5 px on each side, and the 479 by 295 below is the card
    // inset by 0.5 px.
    g.drawRoundedRectangle (cardF.getX() + 1.5f, cardF.getY() + 1.5f, 477.0f, 293.0f, 9.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (cardF.getX() + 0.5f, cardF.getY() + 0.5f, 479.0f, 295.0f, 10.0f, 1.0f);

    // Each screw sits 17 px in from two edges: 480 minus 17 is 463, and 296 minus 17 is 279.
    for (const auto corner : { juce::Point<float> (17.0f, 17.0f), { 463.0f, 17.0f }, { 17.0f, 279.0f }, { 463.0f, 279.0f } })
        drawScrew (g, cardF.getPosition() + corner);

    drawAnchoredText (g, title.toUpperCase(), cardF.getX() + 34.0f, cardF.getY() + 24.0f, 18.0f, 0,
                      makeFont (2, 15.0f, 0.16f), palette::ember50);

    {
        const auto left = cardF.getX() + 34.0f;
        const auto right = cardF.getX() + 446.0f;
        // Transparent at both ends and 22% at the middle, so the rule fades out toward the field
        // edges.
        juce::ColourGradient divider (palette::sheen.withAlpha (0.0f), left, 0.0f, palette::sheen.withAlpha (0.0f), right, 0.0f, false);
        divider.addColour (0.5, palette::sheen.withAlpha (0.22f));
        g.setGradientFill (divider);
        g.fillRect (card.getX() + 34, card.getY() + 50, 412, 1);
    }

    const auto labelFont = makeFont (1, 9.0f, 0.3f);
    const auto label = [&] (const char* text, int x, int y)
    { drawAnchoredText (g, text, cardF.getX() + (float) x, cardF.getY() + (float) y, 12.0f, 0, labelFont, palette::ember300); };
    label ("NAME", 34, 64);
    label ("CATEGORY", 298, 64);
    label ("TAGS", 34, 122);
    label ("DESCRIPTION", 34, 180);

    // The name field shows a focus glow only when the name is editable.
    drawField (g, nameField (card), nameEditable && nameBox.hasKeyboardFocus (true));
    // The category field has no text box, so its ring follows the hover instead of the focus.
    drawField (g, categoryField (card), hoverTarget == hoverCategory);
    drawField (g, tagsField (card), tagBox.hasKeyboardFocus (true));
    drawField (g, descriptionField (card), descriptionBox.hasKeyboardFocus (true));

    {
        const auto field = categoryField (card).toFloat();
        g.setColour (palette::ember50);
        g.setFont (makeFont (2, 15.0f, 0.02f));
        // Stops short of the mark, so a long category the caller passes ends in an ellipsis.
        g.drawText (options.categories[categoryIndex], field.withTrimmedLeft (10.0f).withTrimmedRight (24.0f),
                    juce::Justification::centredLeft, true);
        drawAnchoredText (g, dropDownMark, field.getRight() - 12.0f, field.getY(), field.getHeight(), 1,
                          makeFont (4, 13.0f, 0.0f), palette::paleGold);
    }

    paintTagRow (g);

    drawPlateKey (g, cancelKey (card), "CANCEL", hoverTarget == hoverCancel, false);
    drawPlateKey (g, saveKey (card), "SAVE", hoverTarget == hoverSave, true);
}

void PresetMetaPlate::paintTagRow (juce::Graphics& g)
{
    // Uses the same chipLayout as targetAt and resized, so painted chips, hit areas and the tag
    // box stay in the same places.
    const auto layout = chipLayout();
    const auto font = tagFont();

    for (int i = 0; i < layout.fitted; ++i)
    {
        const auto chip = layout.rects[(size_t) i].toFloat();
        const auto hovered = hoverTarget == hoverChip + i;
        const auto fill = palette::sheen.withAlpha (hovered ? 0.24f : 0.12f);

        // A dark underlay beneath the translucent sheen keeps chips readable over a bright
        // backdrop.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (chip, 4.0f);
        g.setColour (fill);
        g.fillRoundedRectangle (chip, 4.0f);
        g.drawRoundedRectangle (chip.reduced (0.5f), 4.0f, 1.0f);

        drawAnchoredText (g, tags[i].toUpperCase(), chip.getX() + 8.0f, chip.getY(), chip.getHeight(), 0, font,
                          palette::ember200);
        drawAnchoredText (g, removeMark, chip.getRight() - 9.0f, chip.getY(), chip.getHeight(), 1, makeFont (4, 12.0f, 0.0f),
                          hovered ? palette::paleGold : palette::ember300);
    }

    if (layout.fitted < tags.size())
    {
        g.setColour (palette::ember300);
        g.setFont (font);
        // rects[fitted] is the badge because it is pushed straight after the fitted chips; the
        // count is the number of tags left out.
        g.drawText ("+" + juce::String (tags.size() - layout.fitted), layout.rects[(size_t) layout.fitted].toFloat(),
                    juce::Justification::centred, false);
    }

    const auto last = layout.rects.back().toFloat();

    if (tagInputOpen)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (last, 4.0f);
        g.setColour (palette::gold.withAlpha ((juce::uint8) 0x73));
        g.drawRoundedRectangle (last.reduced (0.5f), 4.0f, 1.0f);

        // Drawn 8 px right of the input, inside the strip that mouseDown treats as a press on the
        // completion.
        if (const auto completion = completeTag(); completion.isNotEmpty())
            drawAnchoredText (g, completionMark + " " + completion.toUpperCase(), last.getRight() + 8.0f, last.getY(),
                              last.getHeight(), 0, font, palette::ember300);
    }
    else
    {
        const auto hovered = hoverTarget == hoverAddTag;
        juce::Path dashed;
        const float dashes[] = { 3.0f, 2.0f };
        // Dashes 3 px on and 2 px off along the rounded outline, filled as a path.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, roundedBox (last.reduced (0.5f), 4.0f), dashes, 2);
        g.setColour (palette::sheen.withAlpha (hovered ? 0.35f : 0.2f));
        g.fillPath (dashed);

        g.setColour (hovered ? palette::ember200 : palette::ember300);
        g.setFont (font);
        g.drawText (addTagText, last, juce::Justification::centred, false);
    }
}

// Dark fill with an inner shadow; the focus state adds a faint outer gold ring and turns the edge
// gold.
void PresetMetaPlate::drawField (juce::Graphics& g, juce::Rectangle<int> field, bool focused)
{
    const auto r = field.toFloat();
    const auto path = roundedBox (r, 5.0f);

    g.setColour (palette::ember950.withAlpha ((juce::uint8) 0x8c));
    g.fillPath (path);
    glowBox (g, path, juce::Colours::black.withAlpha ((juce::uint8) 0x73), 0.0f, 1.0f, 3.0f);

    if (focused)
    {
        g.setColour (palette::gold.withAlpha ((juce::uint8) 0x1f));
        g.drawRoundedRectangle (r.expanded (1.0f), 6.0f, 2.0f);
    }

    g.setColour (focused ? palette::gold.withAlpha ((juce::uint8) 0x8c) : palette::sheen.withAlpha ((juce::uint8) 0x17));
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);
}

void PresetMetaPlate::drawPlateKey (juce::Graphics& g, juce::Rectangle<int> key, const juce::String& text, bool hovered,
                                    bool primary)
{
    const auto r = key.toFloat();
    const auto path = roundedBox (r, 5.0f);
    // Hover lifts both gradient stops by 0.06.
    const auto d = hovered ? 0.06f : 0.0f;

    glowPath (g, path, juce::Colours::black.withAlpha ((juce::uint8) 0x73), 0.0f, 2.0f, 6.0f);
    g.setGradientFill (juce::ColourGradient::vertical (palette::sheen.withAlpha (0.16f + d), r.getY(),
                                                       palette::sheen.withAlpha (0.04f + d), r.getBottom()));
    g.fillPath (path);
    glowBox (g, path, palette::sheen.withAlpha ((juce::uint8) 0x40), 0.0f, 1.0f, 0.0f);

    g.setColour (primary ? palette::gold.withAlpha ((juce::uint8) 0x73) : palette::sheen.withAlpha ((juce::uint8) 0x2e));
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);

    g.setColour (primary ? palette::paleGold : palette::ember50);
    g.setFont (keyFont());
    g.drawText (text, r, juce::Justification::centred, false);
}

void PresetMetaPlate::drawScrew (juce::Graphics& g, juce::Point<float> c)
{
    const auto circle = [c] (float diameter) { return juce::Rectangle<float> (diameter, diameter).withCentre (c); };

    g.setColour (palette::sheen.withAlpha ((juce::uint8) 0x0f));
    g.fillEllipse (circle (18.0f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    // This ellipse is centred at (c.x, c.y + 2), so it draws as a shadow 2 px below the 12 px
    // head.
    g.fillEllipse (c.x - 6.5f, c.y - 4.5f, 13.0f, 13.0f);

    const juce::Point<float> light (c.x - 1.8f, c.y - 2.4f);
    // Radial gradient from a highlight up and left of centre, reaching its outer colour 9.6 px
    // away.
    juce::ColourGradient head (palette::ember100, light, palette::ember600, light.translated (9.6f, 0.0f), true);
    head.addColour (0.5625, palette::ember300);
    g.setGradientFill (head);
    g.fillEllipse (circle (12.0f));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.drawEllipse (circle (11.0f), 1.0f);
}
} // namespace kest
