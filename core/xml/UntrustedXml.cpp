#include "core/xml/UntrustedXml.h"

namespace corvane
{
namespace
{
bool hasAtMostTags (const juce::String& text, int maxTags)
{
    int tags = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++tags > maxTags)
            return false;
    return true;
}

bool attributesWithin (const juce::XmlElement& element, int maxAttributes)
{
    if (element.getNumAttributes() > maxAttributes)
        return false;

    for (auto* child : element.getChildIterator())
        if (! attributesWithin (*child, maxAttributes))
            return false;

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, const XmlLimits& limits)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || ! hasAtMostTags (text, limits.maxTags))
        return {};

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr || ! attributesWithin (*root, limits.maxAttributes))
        return {};

    return root;
}
} // namespace corvane
