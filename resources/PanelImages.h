#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

// The parsed "ui_layout.json" (an object), or a void var when the set lacks it.
const juce::var& layoutResource();

// [x1, y1, x2, y2] as (x1, y1, x2 - x1, y2 - y1).
juce::Rectangle<float> partBounds (const juce::var& box);

// The square of half-side radius x 1.15 around the part's "centre".
juce::Rectangle<float> knobBounds (const juce::var& parts, const juce::String& partName);

// name + "_1x." / "_2x." + extension, decoded once and cached (a miss is cached as a null image).
juce::Image filmStripImage (juce::String name, bool hiRes, juce::String extension);

// Emptied when the last plug-in instance of the process goes.
std::map<juce::String, juce::Image>& filmStripCache();

// Decodes the images of these file names ("amount_2x.png") that the cache lacks,
// a thread for each, and adds them to the cache on the calling thread. Libpng
// takes about 95 ms for the largest strip alone, so a first paint that needs
// several waits for the slowest rather than for their sum.
void decodeIntoCache (const juce::StringArray& fileNames);

// A fresh drawable from the embedded SVG of that file name, or null.
std::unique_ptr<juce::Drawable> loadSvgResource (const char* fileName);
