#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

// The parsed "ui_layout.json" (an object), or a void var when the set lacks it.
const juce::var& layoutResource();

// [x1, y1, x2, y2] as (x1, y1, x2 - x1, y2 - y1).
juce::Rectangle<float> partBounds (const juce::var& box);

// The square of half-side radius x 1.15 around the part's "centre".
juce::Rectangle<float> knobBounds (const juce::var& parts, const juce::String& partName);

// The whole image (every frame of a strip) of panelImageFileName (name, hiRes,
// extension), decoded once and cached (a miss is cached as a null image).
juce::Image filmStripImage (juce::String name, bool hiRes, juce::String extension);

// Emptied when the last plug-in instance of the process goes.
std::map<juce::String, juce::Image>& filmStripCache();

// The file of a part's image at one of the two scales: name + "_1x." / "_2x." + extension.
juce::String panelImageFileName (const juce::String& name, bool hiRes, const juce::String& extension);

// One image the panel draws: a whole file (frame < 0: the background, a knob's
// shadow) or one frame of a strip ("amount_2x.png", frame 57).
struct PanelImageKey
{
    juce::String fileName;
    int frame = -1;

    bool operator== (const PanelImageKey& other) const { return frame == other.frame && fileName == other.fileName; }
};

// The image of a key when it is decoded already, else null; never decodes.
juce::Image cachedPanelImage (const PanelImageKey& key);

// The image of a key, decoded now when it is not cached. A frame alone costs
// a fraction of a millisecond; of each strip the cache keeps the frame the
// others are unpacked against and the few last shown, not the whole strip,
// which at 200 % is up to 32 MiB.
juce::Image panelImage (const PanelImageKey& key);

// A key's image decoded from the embedded data alone, so any thread may call
// it. A frame other than its strip's key frame needs that key frame, which is
// taken from `keyFrame` or, when that is null, decoded into it.
juce::Image decodePanelImage (const PanelImageKey& key, juce::Image& keyFrame);

// Puts a decoded image (and the key frame of its strip, if it was decoded too)
// into the caches, unless they hold it already. Message thread.
void storePanelImage (const PanelImageKey& key, const juce::Image& image, const juce::Image& keyFrame);

// A fresh drawable from the embedded SVG of that file name, or null.
std::unique_ptr<juce::Drawable> loadSvgResource (const char* fileName);
