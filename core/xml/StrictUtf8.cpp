#include "core/xml/StrictUtf8.h"

#include <cstdint>

namespace corvane
{
namespace
{
// The well-formed multi-byte sequences: the lead byte decides how many bytes follow
// and which range the second may take. Those ranges shut out the overlong forms (E0,
// F0), the surrogates (ED) and everything above U+10FFFF (F4); C0, C1 and F5 to FF
// lead nothing.
struct Form
{
    uint8_t firstLead, lastLead;
    int following;
    uint8_t secondLow, secondHigh;
};

constexpr Form forms[] = {
    { 0xc2, 0xdf, 1, 0x80, 0xbf },
    { 0xe0, 0xe0, 2, 0xa0, 0xbf },
    { 0xe1, 0xec, 2, 0x80, 0xbf },
    { 0xed, 0xed, 2, 0x80, 0x9f },
    { 0xee, 0xef, 2, 0x80, 0xbf },
    { 0xf0, 0xf0, 3, 0x90, 0xbf },
    { 0xf1, 0xf3, 3, 0x80, 0xbf },
    { 0xf4, 0xf4, 3, 0x80, 0x8f },
};

const Form* formFor (uint8_t lead) noexcept
{
    for (const auto& form : forms)
        if (lead >= form.firstLead && lead <= form.lastLead)
            return &form;
    return nullptr;
}
} // namespace

size_t strictUtf8SequenceLength (const char* bytes, size_t size) noexcept
{
    const auto* s = reinterpret_cast<const uint8_t*> (bytes);
    if (size == 0)
        return 0;
    if (s[0] < 0x80)
        return 1;

    const auto* form = formFor (s[0]);
    if (form == nullptr || size <= (size_t) form->following)
        return 0;
    if (s[1] < form->secondLow || s[1] > form->secondHigh)
        return 0;
    for (size_t k = 2; k <= (size_t) form->following; ++k)
        if ((s[k] & 0xc0) != 0x80)
            return 0;

    return (size_t) form->following + 1;
}

bool isStrictUtf8 (const char* bytes, size_t size) noexcept
{
    for (size_t i = 0; i < size;)
    {
        const auto length = strictUtf8SequenceLength (bytes + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
} // namespace corvane
