#include "resources/PanelImages.h"
#include "resources/UiResources.h"

#include "core/LastInstanceRelease.h"

#include <thread>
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
    static const bool releasedWithLastInstance = (corvane::releaseWithLastInstance ([] { filmStripCache().clear(); }), true);
    juce::ignoreUnused (releasedWithLastInstance);
    return cache;
}

namespace
{
// Reads only the embedded data, so any thread may call it.
juce::Image decodeUiImage (const juce::String& fileName)
{
    if (const auto index = findUiFile (fileName.toRawUTF8()); index >= 0)
    {
        int size = 0;
        const auto* data = uiData (index, size);

        if (data != nullptr && size > 4)
        {
            juce::MemoryInputStream stream (data, (size_t) size, false);
            return juce::ImageFileFormat::loadFrom (stream);
        }
    }

    return {};
}
} // namespace

juce::Image filmStripImage (juce::String name, bool hiRes, juce::String extension)
{
    const auto fileName = name + (hiRes ? "_2x." : "_1x.") + extension;
    auto& cache = filmStripCache();

    if (const auto hit = cache.find (fileName); hit != cache.end())
        return hit->second;

    const auto image = decodeUiImage (fileName);
    cache.emplace (fileName, image);
    return image;
}

void decodeIntoCache (const juce::StringArray& fileNames)
{
    auto& cache = filmStripCache();
    juce::StringArray missing;

    for (const auto& name : fileNames)
        if (cache.find (name) == cache.end())
            missing.addIfNotAlreadyThere (name);

    std::vector<juce::Image> images ((size_t) missing.size());
    std::vector<std::thread> jobs;
    jobs.reserve (images.size());

    for (size_t i = 0; i < images.size(); ++i)
        jobs.emplace_back ([&images, &missing, i] { images[i] = decodeUiImage (missing[(int) i]); });

    for (auto& job : jobs)
        job.join();

    for (size_t i = 0; i < images.size(); ++i)
        cache.emplace (missing[(int) i], images[i]);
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
