#pragma once

// The parameters' ids: what hosts automate and what saved states hold, so they
// never change. Everything that names a parameter uses these.
namespace vexil::ids
{
inline constexpr const char* bypass = "bypass";
inline constexpr const char* amt = "amt";
inline constexpr const char* thr = "thr";
inline constexpr const char* att = "att";
inline constexpr const char* rel = "rel";
inline constexpr const char* relAuto = "relauto";
inline constexpr const char* lo = "lo";
inline constexpr const char* hi = "hi";
inline constexpr const char* listen = "listen";
inline constexpr const char* out = "out";
} // namespace vexil::ids
