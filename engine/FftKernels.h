#pragma once

#include <cstddef>
#include <cstdint>

/*
    The fast real transforms behind fftTransform, for power-of-two sizes N >= 64 (internal to the
    FFT: Fft.h includes it for the plan a setup holds; only engine/Fft*.cpp call into it).

    A real sequence of N = 2M samples is read as M complex values z_m = x_2m + i x_2m+1 (the same
    memory), transformed by a radix-4 Stockham FFT of size M (a radix-8 pass last when M is an
    odd power of two) and split into the real spectrum: X_k = E_k + W_N^k O_k with
    E_k = (Z_k + conj Z_M-k) / 2 and O_k = (Z_k - conj Z_M-k) / 2i. The backward transform runs the
    same steps in reverse. Results equal FFTPACK's (layouts, sign and scale) to rounding.

    Three sets of butterflies share the one template of passes (FftPasses.h): AVX-512 (with its
    fused multiply-adds), four complex values per register; AVX2 with FMA, two; and a portable one
    with one complex value at a time. fftNewSetup picks the widest the processor has; the twiddle
    tables are laid out for the set in use.
*/
namespace fftkernels
{
/** Butterflies the fast path can run. */
enum class Isa : int32_t
{
    portable = 1,
    avx2 = 2,
    avx512 = 3
};

/** Complex values per vector register of an instruction set: the twiddle layout depends on it. */
constexpr int lanesOf (Isa isa) noexcept
{
    return isa == Isa::avx512 ? 4 : isa == Isa::avx2 ? 2 : 1;
}

/** The passes of one size, with the offsets of their twiddles (doubles into `twiddles`). */
struct RealPlan
{
    int32_t complexSize = 0; ///< M = N / 2
    int32_t passCount = 0;   ///< radix-4 passes; the last one radix 8 when M is an odd power of two
    int32_t passTwiddles[16] = {};
    int32_t splitTwiddles = 0;
    const double* twiddles = nullptr;
};

/** Number of doubles the twiddle table of a plan takes. */
std::size_t twiddleCount (int32_t complexSize, Isa isa) noexcept;

/** Fills a plan's offsets and its twiddle table (twiddleCount doubles at `table`). */
void makePlan (RealPlan& plan, int32_t complexSize, Isa isa, double* table) noexcept;

/** True when this processor runs the AVX2 and FMA butterflies. */
bool avx2Available() noexcept;

/** True when this processor runs the AVX-512 butterflies (AVX512F and AVX512DQ). */
bool avx512Available() noexcept;

/** Real transforms: input and output of N doubles (may be the same array), scratch of N doubles
    (never the input or the output). Layouts and scaling as fftTransform's. */
void forwardPortable (const RealPlan&, const double* input, double* output, double* scratch, bool ordered) noexcept;
void backwardPortable (const RealPlan&, const double* input, double* output, double* scratch, bool ordered) noexcept;
void forwardAvx2 (const RealPlan&, const double* input, double* output, double* scratch, bool ordered) noexcept;
void backwardAvx2 (const RealPlan&, const double* input, double* output, double* scratch, bool ordered) noexcept;

/** Forward, unordered, of an input whose second half is zero (only the first half is read). */
void forwardZeroPaddedPortable (const RealPlan&, const double* input, double* output, double* scratch) noexcept;
void forwardZeroPaddedAvx2 (const RealPlan&, const double* input, double* output, double* scratch) noexcept;

/** Staged transforms (see fftStagedForwardAdvance and fftStagedBackwardBegin in Fft.h): the
    forward of a zero-padded block in rows of its first passes as the block fills, the backward in
    columns of its passes as its outputs are read. */
// clang-format off
void stagedForwardAdvancePortable (const RealPlan&, int32_t* rows, const double* input, int32_t available, double* const* buffers) noexcept;
void stagedForwardFinishPortable (const RealPlan&, int32_t* rows, const double* input, double* const* buffers) noexcept;
void stagedBackwardBeginPortable (const RealPlan&, int32_t& columns, const double* input, double* output, double* scratch, int32_t ready) noexcept;
void stagedBackwardAdvancePortable (const RealPlan&, int32_t& columns, double* output, double* scratch, int32_t ready) noexcept;
void stagedForwardAdvanceAvx2 (const RealPlan&, int32_t* rows, const double* input, int32_t available, double* const* buffers) noexcept;
void stagedForwardFinishAvx2 (const RealPlan&, int32_t* rows, const double* input, double* const* buffers) noexcept;
void stagedBackwardBeginAvx2 (const RealPlan&, int32_t& columns, const double* input, double* output, double* scratch, int32_t ready) noexcept;
void stagedBackwardAdvanceAvx2 (const RealPlan&, int32_t& columns, double* output, double* scratch, int32_t ready) noexcept;
// clang-format on

/** ab += scale * (a (x) b) over the positions [from, to) of n doubles of the unordered real layout
    (n even; from and to 0, n or odd, so that a part holds whole bins), AVX2 and FMA. */
void zConvolveAccumulateRealAvx2 (int32_t n, const double* a, const double* b, double* ab, double scale, int32_t from,
                                  int32_t to) noexcept;

// clang-format off
void forwardAvx512 (const RealPlan&, const double* input, double* output, double* scratch, bool ordered) noexcept;
void backwardAvx512 (const RealPlan&, const double* input, double* output, double* scratch, bool ordered) noexcept;
void forwardZeroPaddedAvx512 (const RealPlan&, const double* input, double* output, double* scratch) noexcept;
void stagedForwardAdvanceAvx512 (const RealPlan&, int32_t* rows, const double* input, int32_t available, double* const* buffers) noexcept;
void stagedForwardFinishAvx512 (const RealPlan&, int32_t* rows, const double* input, double* const* buffers) noexcept;
void stagedBackwardBeginAvx512 (const RealPlan&, int32_t& columns, const double* input, double* output, double* scratch, int32_t ready) noexcept;
void stagedBackwardAdvanceAvx512 (const RealPlan&, int32_t& columns, double* output, double* scratch, int32_t ready) noexcept;
void zConvolveAccumulateRealAvx512 (int32_t n, const double* a, const double* b, double* ab, double scale, int32_t from, int32_t to) noexcept;
// clang-format on
} // namespace fftkernels
