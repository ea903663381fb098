#include "PanelTestSupport.h"
#include "resources/PanelImageSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Every figure printed on the panel, read off the window as a user sees it at
// 75, 100 and 200 %. A reader tells 6 from 8, 5 from 6 and 9 from 8 by the
// digits' closed loops and open mouths: split halfway between the plate and
// the ink, each figure must show exactly the closed loops of its digits. Print
// too small for its pixels fills its loops or closes its mouths, and a 6 with
// two loops reads as an 8, a 5 with one as a 6.
using namespace vamor::test::panel;
using vamor::test::pumpMessages;

namespace
{
struct Figure
{
    const char* text;
    juce::Rectangle<int> area; // canvas pixels: the figure's ink and a pixel of bare plate round it
};

const Figure figures[] = {
    // Gain-reduction meter.
    { "40", { 299, 30, 21, 15 } }, { "30", { 345, 30, 21, 15 } }, { "20", { 391, 30, 21, 15 } },
    { "15", { 439, 30, 17, 15 } }, { "10", { 485, 30, 17, 15 } }, { "6", { 535, 30, 10, 15 } },
    { "3", { 581, 30, 10, 15 } }, { "1", { 628, 30, 7, 14 } },
    // Output meter.
    { "-1", { 705, 66, 15, 14 } }, { "-3", { 702, 89, 18, 15 } }, { "-6", { 702, 112, 18, 15 } },
    { "-10", { 695, 135, 25, 15 } }, { "-15", { 696, 158, 24, 15 } }, { "-20", { 692, 181, 28, 15 } },
    { "-30", { 692, 204, 28, 15 } }, { "-40", { 691, 227, 29, 15 } },
    // Amount, part of it in the knob's shadow.
    { "0", { 294, 210, 11, 15 } }, { "1", { 280, 188, 6, 14 } }, { "2", { 275, 154, 11, 15 } },
    { "3", { 285, 121, 11, 15 } }, { "4", { 311, 97, 11, 14 } }, { "5", { 347, 89, 10, 15 } },
    { "6", { 382, 97, 10, 15 } }, { "7", { 408, 121, 10, 15 } }, { "8", { 418, 154, 10, 15 } },
    { "9", { 417, 188, 10, 15 } }, { "10", { 399, 210, 17, 15 } },
    // Release, mix and output.
    { ".05", { 467, 142, 21, 13 } }, { ".1", { 469, 125, 10, 12 } }, { ".3", { 482, 89, 13, 13 } },
    { "1", { 529, 94, 6, 13 } }, { "5", { 528, 142, 9, 13 } },
    { "0", { 478, 238, 10, 13 } }, { "25", { 463, 203, 17, 13 } }, { "50", { 499, 181, 17, 13 } },
    { "75", { 535, 204, 17, 13 } }, { "100", { 528, 238, 23, 13 } },
    { "-15", { 585, 142, 21, 13 } }, { "-10", { 577, 122, 21, 13 } }, { "-5", { 590, 94, 15, 13 } },
    { "0", { 621, 85, 9, 13 } }, { "+5", { 646, 94, 16, 13 } }, { "+10", { 654, 122, 22, 13 } },
    { "+15", { 646, 142, 21, 13 } },
};

// Closed loops of the figure face's characters (its 4 is open at the top).
int loopsOf (const juce::String& text)
{
    auto loops = 0;
    for (const auto c : text)
        loops += c == '8' ? 2 : (c == '0' || c == '6' || c == '9') ? 1 : 0;
    return loops;
}

// The window pixels that cover a canvas area, its far edges rounded outwards.
juce::Rectangle<int> windowArea (VamorPanel& panel, juce::Rectangle<int> area)
{
    const auto topLeft = gui::windowPixelOf (panel, area.getTopLeft().toFloat());
    const auto inside = gui::windowPixelOf (panel, area.getBottomRight().toFloat() - juce::Point<float> (0.01f, 0.01f));
    return { topLeft, inside + juce::Point<int> (1, 1) };
}

struct Reading
{
    int loops = 0;
    bool inkOnEdge = false; // the area cuts print: it does not hold its figure alone
};

// Levels run from 0 at the plate (the median of the area's edge) to 1 at the
// brightest ink near each pixel, so that a figure half in a knob's shadow is
// judged against its own strokes; never nearer the plate than half the
// brightest ink, so that the bare plate stays plate.
Reading read (const juce::Image& shot, juce::Rectangle<int> area)
{
    const auto w = area.getWidth(), h = area.getHeight();
    std::vector<float> luma ((size_t) (w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto c = shot.getPixelAt (area.getX() + x, area.getY() + y);
            luma[(size_t) (y * w + x)] = 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue();
        }

    auto onEdge = [w, h] (int x, int y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; };
    std::vector<float> edge;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (onEdge (x, y))
                edge.push_back (luma[(size_t) (y * w + x)]);
    std::nth_element (edge.begin(), edge.begin() + (long) edge.size() / 2, edge.end());
    const auto plate = edge[edge.size() / 2];
    const auto peak = *std::max_element (luma.begin(), luma.end());
    const auto reach = juce::jmax (1, juce::roundToInt ((float) h * 0.2f));

    std::vector<bool> ink ((size_t) (w * h));
    Reading reading;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto local = plate + 0.5f * (peak - plate);
            for (int ny = juce::jmax (0, y - reach); ny <= juce::jmin (h - 1, y + reach); ++ny)
                for (int nx = juce::jmax (0, x - reach); nx <= juce::jmin (w - 1, x + reach); ++nx)
                    local = juce::jmax (local, luma[(size_t) (ny * w + nx)]);

            const auto isInk = luma[(size_t) (y * w + x)] - plate > 0.5f * (local - plate);
            ink[(size_t) (y * w + x)] = isInk;
            reading.inkOnEdge = reading.inkOnEdge || (isInk && onEdge (x, y));
        }

    // Plate reached from the edge is outside the figure; every other patch of plate is a closed loop.
    std::vector<bool> seen ((size_t) (w * h));
    auto fill = [&] (int startX, int startY)
    {
        std::vector<juce::Point<int>> todo { { startX, startY } };
        seen[(size_t) (startY * w + startX)] = true;
        while (! todo.empty())
        {
            const auto p = todo.back();
            todo.pop_back();
            for (const auto n : { p.translated (1, 0), p.translated (-1, 0), p.translated (0, 1), p.translated (0, -1) })
            {
                const auto i = (size_t) (n.y * w + n.x);
                if (n.x >= 0 && n.y >= 0 && n.x < w && n.y < h && ! ink[i] && ! seen[i])
                {
                    seen[i] = true;
                    todo.push_back (n);
                }
            }
        }
    };

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (onEdge (x, y) && ! ink[(size_t) (y * w + x)] && ! seen[(size_t) (y * w + x)])
                fill (x, y);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (! ink[(size_t) (y * w + x)] && ! seen[(size_t) (y * w + x)])
            {
                ++reading.loops;
                fill (x, y);
            }
    return reading;
}

class PanelFigures : public PanelInWindow
{
};
} // namespace

TEST_P (PanelFigures, EveryPrintedFigureKeepsTheLoopsOfItsDigits)
{
    // The panel's own image set for this scale, not the other one standing in.
    const auto hiRes = scale() > 1.01f;
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [hiRes] { return isPanelImageSetReady (hiRes); }));
    ASSERT_TRUE (waitFrames (panel, 2));

    const auto shot = gui::capture (panel);
    gui::saveScreenshot (shot, "panel", "panel_" + percent() + "_figures");

    for (const auto& figure : figures)
    {
        const auto area = windowArea (panel, figure.area);
        ASSERT_TRUE (shot.getBounds().contains (area)) << figure.text;
        const auto reading = read (shot, area);
        const auto where = juce::String (figure.text) + " at " + figure.area.toString();
        EXPECT_FALSE (reading.inkOnEdge) << where << ": print runs over the area's edge";
        EXPECT_EQ (reading.loops, loopsOf (figure.text)) << where;
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, PanelFigures, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
