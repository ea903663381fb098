#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace corvane
{
// Bounds for XML text that comes from outside (preset files, host projects).
struct XmlLimits
{
    // Every '<' counts, so this also bounds the nesting depth: the parser descends
    // once per nested element and a deep document would exhaust the stack.
    int maxTags = 256;
    // Per element. Writing an element back out costs time that grows with the
    // square of its attribute count, which a crafted document could make minutes.
    int maxAttributes = 1024;
};

// The text of bytes from outside, up to the first zero character: UTF-16 with a byte
// order mark, else UTF-8. Nothing for text that is not strictly well-formed (a lone
// surrogate in UTF-16, anything isStrictUtf8 refuses in UTF-8):
// walking through a broken sequence can step over the string's end, and a form the
// framework decodes loosely would not be written back as it was read.
std::optional<juce::String> untrustedText (const void* data, int size);

// The document element, or nothing for malformed text, a document type (no entity
// or external reference can make the parser read anything else), a processing
// instruction after the leading declaration, an entity other than the five predefined
// ones, a character reference that is unfinished or names no Unicode character, too
// many tags, or an element with too many attributes or one attribute twice.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, const XmlLimits& limits);
} // namespace corvane
