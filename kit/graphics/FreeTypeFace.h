#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace kest
{
// A typeface that FreeType reads from font bytes in memory or from one font
// file, glyph by glyph as text needs them, with the outlines, advances and
// kerning the framework's own FreeType typeface gives for the same face. The
// framework's typeface from memory first lists every font installed on the
// system, which held the first paint of a process back by tens of
// milliseconds, more the more fonts a user has; this one reads only its face.
class FreeTypeFace : public juce::CustomTypeface
{
public:
    // A glyph the face lacks, asked for before it is read from the face's
    // missing-glyph box: true when the function added one.
    using Borrow = std::function<bool (FreeTypeFace&, juce::juce_wchar)>;

    // The bytes must outlive the typeface (the embedded fonts do). Null when FreeType cannot read them.
    static juce::Typeface::Ptr fromMemory (const void* data, size_t size, Borrow borrow = {});
    static juce::Typeface::Ptr fromFile (const juce::File& file, int faceIndex);

    ~FreeTypeFace() override;

    // Whether the face itself maps the character to a glyph.
    bool hasCharacter (juce::juce_wchar c) const;

    using juce::CustomTypeface::addGlyph;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar c) override;

private:
    struct Library;
    static std::shared_ptr<Library> sharedLibrary();
    FreeTypeFace (std::shared_ptr<Library>, void* face, Borrow);
    static juce::Typeface::Ptr make (std::shared_ptr<Library>, void* face, Borrow);
    void addKerningFor (juce::juce_wchar c, unsigned glyphIndex);

    std::shared_ptr<Library> library;
    void* face = nullptr; // FT_Face, kept out of this header
    Borrow borrow;
    bool borrowing = false;
};
} // namespace kest
