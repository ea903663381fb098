#pragma once

// A read-only view of one of the generated resource sets' parallel name lists.
struct ResourceNameList
{
    const char* const* names = nullptr;
    int count = 0;

    const char* operator[] (int i) const noexcept { return (i >= 0 && i < count) ? names[i] : nullptr; }
    const char* const* begin() const noexcept { return names; }
    const char* const* end() const noexcept { return names + count; }
    int size() const noexcept { return count; }
};
