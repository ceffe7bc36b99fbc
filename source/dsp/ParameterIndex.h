#pragma once

#include <cstddef>

namespace vexil
{
// The parameters in host order, which is the parameter table's row order
// (ParameterTable.h checks it): code names a parameter by these, and its id,
// range and texts live in its row.
enum class Param
{
    bypass,
    amt,
    thr,
    att,
    rel,
    relAuto,
    lo,
    hi,
    listen,
    out,
    count // not a parameter: how many there are
};

inline constexpr int kNumParameters = static_cast<int> (Param::count);

constexpr size_t indexOf (Param p) noexcept
{
    return static_cast<size_t> (p);
}
} // namespace vexil
