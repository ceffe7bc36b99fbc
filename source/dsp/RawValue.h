#pragma once

#include <atomic>

namespace vexil
{
// Parameters reach the signal path as atomic raw values (a choice as its index).
inline float valueOf (const std::atomic<float>& raw) noexcept
{
    return raw.load (std::memory_order_relaxed);
}

// A choice counts as on when its raw value is above one half.
inline bool isOn (const std::atomic<float>& raw) noexcept
{
    return valueOf (raw) > 0.5f;
}
} // namespace vexil
