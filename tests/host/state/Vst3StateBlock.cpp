/*
 * Finds the module's own block inside a VST3 host state, then copies it out or splices a
 * replacement in. find() reads the host's binary XML and base64-decodes the IComponent text. It
 * then scans for the first "VC2!" tag whose little-endian length fits in the data. Any failure
 * gives an empty Found with size 0, which both public functions return as an empty block.
 * withPluginBlock() keeps the bytes around the old block, writes them back into the same parsed
 * tree and saves it as binary XML.
 */
#include "Vst3StateBlock.h"

namespace statehost
{
namespace
{
struct Found
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::XmlElement* component = nullptr;
    juce::MemoryBlock data;
    size_t offset = 0, size = 0;
};

Found find (const juce::MemoryBlock& hostState)
{
    Found f;
    f.xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    f.component = f.xml != nullptr ? f.xml->getChildByName ("IComponent") : nullptr;
    if (f.component == nullptr || ! f.data.fromBase64Encoding (f.component->getAllSubText()))
        return {};

    const auto* bytes = static_cast<const unsigned char*> (f.data.getData());
    for (size_t i = 0; i + 9 <= f.data.getSize(); ++i)
    {
        if (std::memcmp (bytes + i, "VC2!", 4) != 0)
            continue;
        // Byte 7 is widened before the 24-bit shift so the result cannot overflow int. For
        // example, bytes 10 00 00 00 give length 16 and a block of 25 bytes.
        const size_t length = bytes[i + 4] | (bytes[i + 5] << 8) | (bytes[i + 6] << 16) | ((size_t) bytes[i + 7] << 24);
        // A tag whose length runs past the data is skipped and the scan goes on.
        if (i + 9 + length <= f.data.getSize())
        {
            f.offset = i;
            f.size = 9 + length;
            return f;
        }
    }
    return {};
}
} // namespace

juce::MemoryBlock pluginBlock (const juce::MemoryBlock& hostState)
{
    const auto f = find (hostState);
    if (f.size == 0)
        return {};
    return { static_cast<const char*> (f.data.getData()) + f.offset, f.size };
}

juce::MemoryBlock withPluginBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& block)
{
    auto f = find (hostState);
    if (f.size == 0)
        return {};

    juce::MemoryBlock data;
    data.append (f.data.getData(), f.offset);
    data.append (block.getData(), block.getSize());
    data.append (static_cast<const char*> (f.data.getData()) + f.offset + f.size, f.data.getSize() - f.offset - f.size);

    f.component->deleteAllTextElements();
    f.component->addTextElement (data.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*f.xml, result);
    return result;
}
} // namespace statehost
