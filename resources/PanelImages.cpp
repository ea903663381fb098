#include "resources/PanelImages.h"
#include "resources/UiResources.h"

#include "resources/PackedImage.h"
#include "resources/PackedImageFormat.h"

#include "kit/threads/LastInstanceRelease.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Resource name of the first entry whose file name equals fileName, from index `from` on; -1 when none.
int findUiFile (const char* fileName, int from = 0)
{
    const auto files = uiResourceFilenames();

    for (int i = juce::jmax (0, from); i < files.size(); ++i)
        if (std::strcmp (files[i], fileName) == 0)
            return i;

    return -1;
}

const char* uiData (int index, int& size)
{
    size = 0;
    return getUiResource (uiResourceNames()[index], size);
}

// Element i of an array var read as a float; 0 when the var is no array or too short
// (a missing layout reads as zeros instead of touching memory that is not there).
float number (const juce::var& array, int i)
{
    if (const auto* a = array.getArray(); a != nullptr && juce::isPositiveAndBelow (i, a->size()))
        return (float) (double) a->getReference (i);

    return 0.0f;
}

juce::var parseLayout()
{
    for (int i = findUiFile ("ui_layout.json"); i >= 0; i = findUiFile ("ui_layout.json", i + 1))
    {
        int size = 0;

        if (const auto* data = uiData (i, size))
            return juce::JSON::parse (size > 0 ? juce::String::fromUTF8 (data, size) : juce::String());
    }

    return {};
}
} // namespace

const juce::var& layoutResource()
{
    static const juce::var layout = parseLayout();
    return layout;
}

juce::Rectangle<float> partBounds (const juce::var& box)
{
    const auto x1 = number (box, 0);
    const auto y1 = number (box, 1);
    const auto x2 = number (box, 2);
    const auto y2 = number (box, 3);
    return { x1, y1, x2 - x1, y2 - y1 };
}

juce::Rectangle<float> knobBounds (const juce::var& parts, const juce::String& partName)
{
    const auto& part = parts[juce::Identifier (partName)];
    const auto d = (float) (double) part["radius"] * 1.15f;
    const auto& centre = part["centre"];
    const auto cx = number (centre, 0);
    const auto cy = number (centre, 1);
    return { cx - d, cy - d, 2.0f * d, 2.0f * d };
}

std::map<juce::String, juce::Image>& filmStripCache()
{
    static std::map<juce::String, juce::Image> cache;
    // The decoded images go with the last plug-in instance of the process.
    static const bool releasedWithLastInstance = (kest::releaseWithLastInstance ([] { filmStripCache().clear(); }), true);
    juce::ignoreUnused (releasedWithLastInstance);
    return cache;
}

namespace
{
// The packed entry of an image file, read in place (any thread: the embedded data never changes).
PackedImage packedEntry (const juce::String& fileName)
{
    if (const auto index = findUiFile ((fileName + packedimage::fileSuffix).toRawUTF8()); index >= 0)
    {
        int size = 0;
        if (const auto* data = uiData (index, size); data != nullptr && size > 0)
            return { data, (size_t) size };
    }

    return { nullptr, 0 };
}

// What is kept of one strip: the frame every other is unpacked against, and
// the last few frames shown, most recent first.
struct StripFrames
{
    juce::Image keyFrame;
    std::vector<std::pair<int, juce::Image>> recent;
};

// Enough for a knob being turned and for a few editors showing the same knob at different values.
constexpr size_t framesKeptPerStrip = 8;

std::map<juce::String, StripFrames>& frameCache()
{
    static std::map<juce::String, StripFrames> cache;
    static const bool releasedWithLastInstance = (kest::releaseWithLastInstance ([] { frameCache().clear(); }), true);
    juce::ignoreUnused (releasedWithLastInstance);
    return cache;
}
} // namespace

juce::String panelImageFileName (const juce::String& name, bool hiRes, const juce::String& extension)
{
    return name + (hiRes ? "_2x." : "_1x.") + extension;
}

juce::Image filmStripImage (juce::String name, bool hiRes, juce::String extension)
{
    return panelImage ({ panelImageFileName (name, hiRes, extension) });
}

namespace
{
// The cached image of a key (a null image too: a file that did not decode), or nullptr on a miss.
const juce::Image* findCached (const PanelImageKey& key)
{
    if (key.frame < 0)
    {
        const auto& cache = filmStripCache();
        const auto hit = cache.find (key.fileName);
        return hit != cache.end() ? &hit->second : nullptr;
    }

    auto& cache = frameCache();
    const auto strip = cache.find (key.fileName);
    if (strip == cache.end())
        return nullptr;

    auto& recent = strip->second.recent;
    for (auto i = recent.begin(); i != recent.end(); ++i)
    {
        if (i->first == key.frame)
        {
            // The most recently shown go last out.
            std::rotate (recent.begin(), i, i + 1);
            return &recent.front().second;
        }
    }

    return nullptr;
}
} // namespace

juce::Image cachedPanelImage (const PanelImageKey& key)
{
    const auto* hit = findCached (key);
    return hit != nullptr ? *hit : juce::Image();
}

juce::Image decodePanelImage (const PanelImageKey& key, juce::Image& keyFrame)
{
    const auto packed = packedEntry (key.fileName);

    if (key.frame < 0)
        return packed.decodeAll();

    if (key.frame == packed.getKeyFrame())
    {
        if (! keyFrame.isValid())
            keyFrame = packed.decodeFrame (key.frame);
        return keyFrame;
    }

    if (! keyFrame.isValid())
        keyFrame = packed.decodeFrame (packed.getKeyFrame());

    return packed.decodeFrame (key.frame, keyFrame);
}

void storePanelImage (const PanelImageKey& key, const juce::Image& image, const juce::Image& keyFrame)
{
    if (key.frame < 0)
    {
        filmStripCache().emplace (key.fileName, image);
        return;
    }

    auto& strip = frameCache()[key.fileName];
    if (! strip.keyFrame.isValid())
        strip.keyFrame = keyFrame;

    for (const auto& entry : strip.recent)
        if (entry.first == key.frame)
            return;

    strip.recent.insert (strip.recent.begin(), { key.frame, image });
    if (strip.recent.size() > framesKeptPerStrip)
        strip.recent.pop_back();
}

juce::Image panelImage (const PanelImageKey& key)
{
    if (const auto* hit = findCached (key))
        return *hit;

    const auto strip = frameCache().find (key.fileName);
    auto keyFrame = strip != frameCache().end() ? strip->second.keyFrame : juce::Image();
    const auto image = decodePanelImage (key, keyFrame);
    storePanelImage (key, image, keyFrame);
    return image;
}

std::unique_ptr<juce::Drawable> loadSvgResource (const char* fileName)
{
    if (fileName == nullptr)
        return {};

    for (int i = findUiFile (fileName); i >= 0; i = findUiFile (fileName, i + 1))
    {
        int size = 0;
        const auto* data = uiData (i, size);

        juce::String text;
        if (data != nullptr && size < 0)
            text = juce::String::fromUTF8 (data);
        else if (data != nullptr && size > 0)
            text = juce::String::fromUTF8 (data, size);

        if (auto xml = juce::XmlDocument::parse (text))
            return juce::Drawable::createFromSVG (*xml);
    }

    return {};
}
