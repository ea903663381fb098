/*
 * Checks the parsed panel layout resource against a table of expected parts in document order,
 * then checks partBounds and knobBounds on known parts and on missing values. Each row gives a
 * part's kind, frame count, centre, radius, box and optional shadow box in 960 by 300 canvas
 * units.
 */
#include "resources/PanelImages.h"
#include "resources/UiResources.h"

#include <gtest/gtest.h>

namespace
{
// One expected part. Box and shadowBox hold left, top, right and bottom, as the partBounds results
// below show: 41, 177, 75, 211 becomes a 34 by 34 rectangle at 41, 177.
struct PartRow
{
    const char* name;
    const char* kind;
    int frames;
    double centre[2];
    double radius;
    double box[4];
    double shadowBox[4]; // zeros: no shadow
};

// Order matters: row i is compared with the layout's i-th property, so a reordering in either the
// layout or this table fails by name.
const PartRow partRows[] = {
    { "amount", "knob", 128, { 352, 172 }, 50.0, { 289, 109, 417, 237 }, { 247, 42, 532, 300 } },
    { "release", "knob", 128, { 508, 128 }, 20.0, { 483, 103, 534, 154 }, { 466, 76, 580, 190 } },
    { "mix", "knob", 128, { 508, 224 }, 20.0, { 483, 199, 534, 250 }, { 466, 172, 580, 286 } },
    { "output", "knob", 128, { 626, 128 }, 20.0, { 601, 103, 652, 154 }, { 584, 76, 698, 190 } },
    { "mode0", "lamp", 2, { 58, 194 }, 9.0, { 41, 177, 75, 211 }, { 0, 0, 0, 0 } },
    { "mode1", "lamp", 2, { 118, 194 }, 9.0, { 101, 177, 135, 211 }, { 0, 0, 0, 0 } },
    { "mode2", "lamp", 2, { 178, 194 }, 9.0, { 161, 177, 195, 211 }, { 0, 0, 0, 0 } },
    { "fast", "lamp", 2, { 604, 212 }, 8.0, { 588, 196, 620, 228 }, { 0, 0, 0, 0 } },
    { "slow", "lamp", 2, { 648, 212 }, 8.0, { 632, 196, 664, 228 }, { 0, 0, 0, 0 } },
    { "hfdet", "lamp", 2, { 626, 252 }, 8.0, { 610, 236, 642, 268 }, { 0, 0, 0, 0 } },
    { "autogain", "lamp", 2, { 864, 72 }, 10.0, { 846, 54, 882, 90 }, { 0, 0, 0, 0 } },
    { "extsc", "lamp", 2, { 864, 132 }, 10.0, { 846, 114, 882, 150 }, { 0, 0, 0, 0 } },
    { "power", "lamp", 2, { 864, 212 }, 13.0, { 843, 191, 885, 233 }, { 0, 0, 0, 0 } },
    { "gr40", "led", 2, { 310, 56 }, 4.6, { 299, 45, 321, 67 }, { 0, 0, 0, 0 } },
    { "gr30", "led", 2, { 356, 56 }, 4.6, { 345, 45, 367, 67 }, { 0, 0, 0, 0 } },
    { "gr20", "led", 2, { 402, 56 }, 4.6, { 391, 45, 413, 67 }, { 0, 0, 0, 0 } },
    { "gr15", "led", 2, { 448, 56 }, 4.6, { 437, 45, 459, 67 }, { 0, 0, 0, 0 } },
    { "gr10", "led", 2, { 494, 56 }, 4.6, { 483, 45, 505, 67 }, { 0, 0, 0, 0 } },
    { "gr6", "led", 2, { 540, 56 }, 4.6, { 529, 45, 551, 67 }, { 0, 0, 0, 0 } },
    { "gr3", "led", 2, { 586, 56 }, 4.6, { 575, 45, 597, 67 }, { 0, 0, 0, 0 } },
    { "gr1", "led", 2, { 632, 56 }, 4.6, { 621, 45, 643, 67 }, { 0, 0, 0, 0 } },
    { "clip", "led", 2, { 730, 46 }, 4.2, { 719, 35, 741, 57 }, { 0, 0, 0, 0 } },
    { "out0_1", "led", 2, { 730, 72 }, 4.4, { 719, 61, 741, 83 }, { 0, 0, 0, 0 } },
    { "out1_1", "led", 2, { 750, 72 }, 4.4, { 739, 61, 761, 83 }, { 0, 0, 0, 0 } },
    { "out0_3", "led", 2, { 730, 95 }, 4.4, { 719, 84, 741, 106 }, { 0, 0, 0, 0 } },
    { "out1_3", "led", 2, { 750, 95 }, 4.4, { 739, 84, 761, 106 }, { 0, 0, 0, 0 } },
    { "out0_6", "led", 2, { 730, 118 }, 4.4, { 719, 107, 741, 129 }, { 0, 0, 0, 0 } },
    { "out1_6", "led", 2, { 750, 118 }, 4.4, { 739, 107, 761, 129 }, { 0, 0, 0, 0 } },
    { "out0_10", "led", 2, { 730, 141 }, 4.4, { 719, 130, 741, 152 }, { 0, 0, 0, 0 } },
    { "out1_10", "led", 2, { 750, 141 }, 4.4, { 739, 130, 761, 152 }, { 0, 0, 0, 0 } },
    { "out0_15", "led", 2, { 730, 164 }, 4.4, { 719, 153, 741, 175 }, { 0, 0, 0, 0 } },
    { "out1_15", "led", 2, { 750, 164 }, 4.4, { 739, 153, 761, 175 }, { 0, 0, 0, 0 } },
    { "out0_20", "led", 2, { 730, 187 }, 4.4, { 719, 176, 741, 198 }, { 0, 0, 0, 0 } },
    { "out1_20", "led", 2, { 750, 187 }, 4.4, { 739, 176, 761, 198 }, { 0, 0, 0, 0 } },
    { "out0_30", "led", 2, { 730, 210 }, 4.4, { 719, 199, 741, 221 }, { 0, 0, 0, 0 } },
    { "out1_30", "led", 2, { 750, 210 }, 4.4, { 739, 199, 761, 221 }, { 0, 0, 0, 0 } },
    { "out0_40", "led", 2, { 730, 233 }, 4.4, { 719, 222, 741, 244 }, { 0, 0, 0, 0 } },
    { "out1_40", "led", 2, { 750, 233 }, 4.4, { 739, 222, 761, 244 }, { 0, 0, 0, 0 } },
};

// Flattens a var array to doubles. Anything that is not an array gives an empty vector, so a
// missing field compares unequal to any expected list.
std::vector<double> numbers (const juce::var& v)
{
    std::vector<double> out;
    if (auto* a = v.getArray())
        for (const auto& e : *a)
            out.push_back ((double) e);
    return out;
}
} // namespace

TEST (PanelLayout, HoldsTheThirtyEightPartsInDocumentOrder)
{
    const auto& layout = layoutResource();
    ASSERT_TRUE (layout.isObject());
    EXPECT_EQ (numbers (layout["size"]), (std::vector<double> { 960.0, 300.0 }));

    auto* parts = layout["parts"].getDynamicObject();
    ASSERT_NE (parts, nullptr);
    const auto& properties = parts->getProperties();
    ASSERT_EQ (properties.size(), (int) std::size (partRows));

    for (int i = 0; i < properties.size(); ++i)
    {
        const auto& row = partRows[i];
        const auto& part = properties.getValueAt (i);
        SCOPED_TRACE (row.name);

        EXPECT_EQ (properties.getName (i).toString(), row.name);
        EXPECT_EQ (part["kind"].toString(), row.kind);
        // Checks the stored type as well, because a frame count stored as a double would still
        // pass the cast below.
        EXPECT_TRUE (part["frames"].isInt());
        EXPECT_EQ ((int) part["frames"], row.frames);
        EXPECT_EQ (numbers (part["centre"]), (std::vector<double> { row.centre[0], row.centre[1] }));
        EXPECT_DOUBLE_EQ ((double) part["radius"], row.radius);
        EXPECT_EQ (numbers (part["box"]), (std::vector<double> (std::begin (row.box), std::end (row.box))));

        // A positive right edge marks a row with a shadow; all-zero rows expect no shadowBox
        // property at all.
        if (row.shadowBox[2] > 0.0)
            EXPECT_EQ (numbers (part["shadowBox"]), (std::vector<double> (std::begin (row.shadowBox), std::end (row.shadowBox))));
        else
            EXPECT_FALSE (part.hasProperty ("shadowBox"));
    }
}

TEST (PanelLayout, PartAndKnobBounds)
{
    EXPECT_EQ (partBounds (juce::Array<juce::var> { 41, 177, 75, 211 }), juce::Rectangle<float> (41.0f, 177.0f, 34.0f, 34.0f));
    // Fractional edges are kept: width 10 - 0.5 = 9.5 and height 20 - 1.25 = 18.75.
    EXPECT_EQ (partBounds (juce::Array<juce::var> { 0.5, 1.25, 10, 20 }), juce::Rectangle<float> (0.5f, 1.25f, 9.5f, 18.75f));

    const auto& parts = layoutResource()["parts"];
    // These values match a square of side 2.3 × radius centred on the part's centre. For amount,
    // radius 50 at (352, 172) gives 115 wide from 294.5; for release, radius 20 at (508, 128)
    // gives 46 wide from 485.
    EXPECT_EQ (knobBounds (parts, "amount"), juce::Rectangle<float> (294.5f, 114.5f, 115.0f, 115.0f));
    EXPECT_EQ (knobBounds (parts, "release"), juce::Rectangle<float> (485.0f, 105.0f, 46.0f, 46.0f));
    EXPECT_EQ (knobBounds (parts, "mix"), juce::Rectangle<float> (485.0f, 201.0f, 46.0f, 46.0f));
    EXPECT_EQ (knobBounds (parts, "output"), juce::Rectangle<float> (603.0f, 105.0f, 46.0f, 46.0f));
    // partBounds on a part's box reads the layout values directly, matching mode0's row.
    EXPECT_EQ (partBounds (parts["mode0"]["box"]), juce::Rectangle<float> (41.0f, 177.0f, 34.0f, 34.0f));
}

TEST (PanelLayout, MissingValuesReadAsZero)
{
    // What the panel sees when the layout is missing: empty rectangles at the origin, no crash.
    const juce::var nothing;
    EXPECT_TRUE (partBounds (nothing).isEmpty());
    EXPECT_EQ (partBounds (nothing).getPosition(), juce::Point<float>());
    // A null parts value and an unknown name both give the empty rectangle at the origin.
    EXPECT_EQ (knobBounds (nothing, "amount"), juce::Rectangle<float>());
    EXPECT_EQ (knobBounds (layoutResource()["parts"], "nosuchpart"), juce::Rectangle<float>());
}
