#pragma once

// The per-bin loops are built twice on x86-64: for the baseline instruction set
// (4 floats at a time) and for AVX2 (8 at a time), and each process runs the
// widest its processor offers. AVX2 is used without FMA, so every operation rounds
// exactly as in the baseline copy and both copies give the same bits.
//
// A hot function is split into a kernel (VEXIL_KERNEL, the body) and two thin
// callers, one of them compiled with VEXIL_WIDE_TARGET; the kernel is inlined
// into each and so compiled for each instruction set.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VEXIL_WIDE_VECTORS 1
#define VEXIL_WIDE_TARGET __attribute__ ((target ("avx2")))
#define VEXIL_KERNEL __attribute__ ((always_inline)) inline
#else
#define VEXIL_WIDE_VECTORS 0
#define VEXIL_WIDE_TARGET
#define VEXIL_KERNEL inline
#endif

namespace vexil::wideVectors
{
// Whether this build has the wide copy and this processor can run it.
bool available() noexcept;

// Any thread, real-time safe.
bool inUse() noexcept;

// Tests and benchmarks compare the two copies; ignored where the wide one is not available.
void use (bool wide) noexcept;
} // namespace vexil::wideVectors
