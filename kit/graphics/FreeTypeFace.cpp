/*
 * Wraps FreeType as a framework custom typeface that fills in glyphs only when text first asks for
 * them. Every face shares one reference-counted FreeType library from sharedLibrary and holds a
 * shared_ptr to it, so the library is freed only after its last face; creating and destroying
 * faces runs under that library's mutex. When a character is missing, loadGlyphIfPossible first
 * offers it to the optional borrow callback, then loads the face's unscaled outline, turns it into
 * a path in line-height units with OutlineReader, and records its advance and kerning pairs.
 */
#include "kit/graphics/FreeTypeFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <mutex>

namespace kest
{
// Owns the FreeType library handle; a failed init leaves the handle null, which sharedLibrary
// turns into a null result so that no face is ever made from it.
struct FreeTypeFace::Library
{
    Library()
    {
        if (FT_Init_FreeType (&handle) != 0)
            handle = nullptr;
    }

    ~Library()
    {
        if (handle != nullptr)
            FT_Done_FreeType (handle);
    }

    FT_Library handle = nullptr;
    // FreeType makes and drops a library's faces one at a time.
    std::mutex faces;
};

namespace
{
// FT_Face is itself a pointer type, so the header can keep it as void* and each use casts it back
// here.
FT_Face asFace (void* face) { return static_cast<FT_Face> (face); }

// Outlines in units of the face's line height (ascender - descender), y upwards
// turned downwards: the framework's measure for every typeface's glyphs.
class OutlineReader
{
public:
    // sy is negated so that FreeType's upward y becomes the path's downward y: with a line height
    // of 2000 units, a point at y = 1000 becomes -0.5.
    OutlineReader (const FT_Outline& o, float unitScale) : outline (o), sx (unitScale), sy (-unitScale) {}

    // False for an outline the path cannot follow (a cubic segment without its two control points).
    bool read (juce::Path& path) const
    {
        for (int c = 0; c < outline.n_contours; ++c)
        {
            // contours holds the last point index of each contour, so a contour starts one past
            // the previous end: with contours {3, 9}, contour 1 covers points 4 to 9.
            const int first = c == 0 ? 0 : outline.contours[c - 1] + 1;
            const int last = outline.contours[c];

            if (! readContour (path, first, last))
                return false;

            path.closeSubPath();
        }

        return true;
    }

private:
    float x (int i) const { return sx * (float) outline.points[i].x; }
    float y (int i) const { return sy * (float) outline.points[i].y; }
    int tag (int i) const { return FT_CURVE_TAG (outline.tags[i]); }

    bool readContour (juce::Path& path, int first, int last) const
    {
        for (int p = first; p <= last; ++p)
        {
            if (p == first)
                startContour (path, first, last);

            if (tag (p) == FT_CURVE_TAG_ON)
            {
                // The first point was already placed by startContour, so lines are drawn only to
                // the later on-curve points.
                if (p != first)
                    path.lineTo (x (p), y (p));
            }
            else if (tag (p) == FT_CURVE_TAG_CONIC)
            {
                // Two control points in a row have an implied on-curve point halfway between them.
                const auto controlX = x (p), controlY = y (p);
                // The contour wraps, so a control point at its end curves back to the contour's
                // first point.
                const int next = p == last ? first : p + 1;
                auto endX = x (next), endY = y (next);

                if (tag (next) == FT_CURVE_TAG_CONIC)
                {
                    endX = (controlX + endX) * 0.5f;
                    endY = (controlY + endY) * 0.5f;
                }
                else
                {
                    // The explicit on-curve end point is used up here so the loop doesn't draw it
                    // again as a line.
                    ++p;
                }

                path.quadraticTo (controlX, controlY, endX, endY);
            }
            else if (tag (p) == FT_CURVE_TAG_CUBIC)
            {
                const int control2 = p + 1;
                // The cubic's end point likewise wraps to the first point when the second control
                // point is the contour's last one.
                const int end = p == last - 1 ? first : p + 2;

                if (p >= last || tag (control2) != FT_CURVE_TAG_CUBIC || tag (end) != FT_CURVE_TAG_ON)
                    return false;

                path.cubicTo (x (p), y (p), x (control2), y (control2), x (end), y (end));
                // Skips the second control point and the end point, which this cubic has already
                // drawn.
                p += 2;
            }
        }

        return true;
    }

    // A contour that starts on a control point starts at its implied (or the last) on-curve point.
    void startContour (juce::Path& path, int first, int last) const
    {
        if (tag (first) != FT_CURVE_TAG_CONIC)
        {
            path.startNewSubPath (x (first), y (first));
            return;
        }

        // A conic first point at (0, 10) with a conic last point at (10, 0) gives a start of (5,
        // 5); an on-curve last point is used as it stands.
        auto startX = x (last), startY = y (last);
        if (tag (last) != FT_CURVE_TAG_ON)
        {
            startX = (x (first) + startX) * 0.5f;
            startY = (y (first) + startY) * 0.5f;
        }

        path.startNewSubPath (startX, startY);
    }

    const FT_Outline& outline;
    const float sx, sy;
};

} // namespace

// One FreeType library for all faces; each face keeps it alive as long as it lives.
std::shared_ptr<FreeTypeFace::Library> FreeTypeFace::sharedLibrary()
{
    // Only a weak reference is kept, so the library is destroyed with its last face and made
    // afresh on the next request; the mutex stops two threads from making two libraries at once.
    static std::weak_ptr<FreeTypeFace::Library> current;
    static std::mutex lock;

    const std::lock_guard<std::mutex> guard (lock);
    auto library = current.lock();
    if (library == nullptr)
    {
        library = std::make_shared<FreeTypeFace::Library>();
        current = library;
    }

    // A library whose init failed is never handed out: its only owner is the local, so it is
    // destroyed on return and the next call tries FreeType again.
    return library->handle != nullptr ? library : nullptr;
}

FreeTypeFace::FreeTypeFace (std::shared_ptr<Library> lib, void* ftFace, Borrow borrowFn)
    : library (std::move (lib)), face (ftFace), borrow (std::move (borrowFn))
{
    auto* f = asFace (face);

    // Characters are looked up by their Unicode code points.
    if (FT_Select_Charmap (f, FT_ENCODING_UNICODE) != 0 && f->num_charmaps > 0)
        FT_Set_Charmap (f, f->charmaps[0]);

    // The ascent is a fraction of the line height, the same unit the outlines use: ascender 800
    // and descender -200 give 0.8.
    setCharacteristics (f->family_name != nullptr ? f->family_name : "", f->style_name != nullptr ? f->style_name : "",
                        (float) f->ascender / (float) (f->ascender - f->descender), L' ');
}

FreeTypeFace::~FreeTypeFace()
{
    // The face is freed under the library's mutex while library is still held, so the FreeType
    // library outlives every face it frees.
    const std::lock_guard<std::mutex> guard (library->faces);
    FT_Done_Face (asFace (face));
}

juce::Typeface::Ptr FreeTypeFace::make (std::shared_ptr<Library> lib, void* ftFace, Borrow borrowFn)
{
    // The constructor is private, so a face only ever exists behind a reference-counted
    // Typeface::Ptr.
    return juce::Typeface::Ptr (new FreeTypeFace (std::move (lib), ftFace, std::move (borrowFn)));
}

juce::Typeface::Ptr FreeTypeFace::fromMemory (const void* data, size_t size, Borrow borrowFn)
{
    auto lib = sharedLibrary();
    FT_Face f = nullptr;

    // Null or empty data and a library that failed to start all give a null pointer, and so does a
    // FreeType read error below.
    if (lib == nullptr || data == nullptr || size == 0)
        return {};

    if (const std::lock_guard<std::mutex> guard (lib->faces);
        FT_New_Memory_Face (lib->handle, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &f) != 0)
        return {};

    return make (std::move (lib), f, std::move (borrowFn));
}

juce::Typeface::Ptr FreeTypeFace::fromFile (const juce::File& file, int faceIndex)
{
    auto lib = sharedLibrary();
    FT_Face f = nullptr;

    if (lib == nullptr)
        return {};

    if (const std::lock_guard<std::mutex> guard (lib->faces);
        FT_New_Face (lib->handle, file.getFullPathName().toRawUTF8(), faceIndex, &f) != 0)
        return {};

    // Faces read from installed files get no borrow function, so a glyph they lack comes straight
    // from their own missing-glyph box.
    return make (std::move (lib), f, {});
}

bool FreeTypeFace::hasCharacter (juce::juce_wchar c) const
{
    // Glyph index 0 is FreeType's missing glyph, so any nonzero index means the face maps the
    // character.
    return FT_Get_Char_Index (asFace (face), (FT_ULong) c) != 0;
}

bool FreeTypeFace::loadGlyphIfPossible (juce::juce_wchar c)
{
    auto* f = asFace (face);
    const auto glyphIndex = FT_Get_Char_Index (f, (FT_ULong) c);

    // The borrow may ask this face for its own glyphs; those come from the face.
    if (glyphIndex == 0 && borrow && ! borrowing)
    {
        // While the callback runs, borrowing is true, so any glyph it asks of this face is read
        // from the face instead of re-entering the borrow; the setter puts false back on return.
        const juce::ScopedValueSetter<bool> guard (borrowing, true);
        if (borrow (*this, c))
            return true;
    }

    // A character the face lacks gets the face's missing-glyph box, as with the framework's typeface.
    if (FT_Load_Glyph (f, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
        || f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    // Unscaled font units are divided by the line height: with ascender 800 and descender -200, a
    // 500-unit advance becomes 0.5.
    const auto unit = 1.0f / (float) (f->ascender - f->descender);
    juce::Path outline;
    // A glyph whose outline the path can't follow is reported as not loaded rather than added half
    // drawn.
    if (! OutlineReader (f->glyph->outline, unit).read (outline))
        return false;

    addGlyph (c, outline, (float) f->glyph->metrics.horiAdvance * unit);

    // Kerning is gathered only for a face with kerning data, and only when the character's glyph
    // is loaded.
    if (FT_HAS_KERNING (f))
        addKerningFor (c, glyphIndex);

    return true;
}

void FreeTypeFace::addKerningFor (juce::juce_wchar c, unsigned glyphIndex)
{
    auto* f = asFace (face);
    const auto height = (float) (f->ascender - f->descender);

    FT_UInt right = 0;
    // Pairs c as the left glyph with every character the charmap maps; FT_Get_Next_Char gives
    // glyph index 0 after the last one, which ends the loop. Only nonzero horizontal kerning is
    // added, in line-height units like the outlines.
    for (auto rightChar = FT_Get_First_Char (f, &right); right != 0; rightChar = FT_Get_Next_Char (f, rightChar, &right))
    {
        FT_Vector kerning {};
        if (FT_Get_Kerning (f, glyphIndex, right, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
            addKerningPair (c, (juce::juce_wchar) rightChar, (float) kerning.x / height);
    }
}
} // namespace kest
