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

bool isStrictUtf8 (const char* bytes, size_t size) noexcept
{
    const auto* s = reinterpret_cast<const uint8_t*> (bytes);

    for (size_t i = 0; i < size;)
    {
        if (s[i] < 0x80)
        {
            ++i;
            continue;
        }

        const auto* form = formFor (s[i]);
        if (form == nullptr || size - i <= (size_t) form->following)
            return false;
        if (s[i + 1] < form->secondLow || s[i + 1] > form->secondHigh)
            return false;
        for (size_t k = 2; k <= (size_t) form->following; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;

        i += (size_t) form->following + 1;
    }
    return true;
}
} // namespace corvane
