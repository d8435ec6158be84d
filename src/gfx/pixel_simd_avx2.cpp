// The AVX2 lane operations for the vector rows (eight pixels per step). This file alone is compiled
// for AVX2; the kernels run only when the processor reports it.

#include "gfx/pixel_simd_impl.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

struct Avx2 {
  using reg = __m256i;
  static constexpr int kPixels = 8;

  static reg Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, reg v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static reg Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  static reg Set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  static reg Zero() { return _mm256_setzero_si256(); }
  // Unpacking and packing both work within 128-bit halves, so a pair of them keeps pixel order.
  static reg Lo8(reg v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
  static reg Hi8(reg v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
  static reg Pack(reg lo, reg hi) { return _mm256_packus_epi16(lo, hi); }
  static reg Add16(reg a, reg b) { return _mm256_add_epi16(a, b); }
  static reg Sub16(reg a, reg b) { return _mm256_sub_epi16(a, b); }
  static reg Mul16(reg a, reg b) { return _mm256_mullo_epi16(a, b); }
  static reg MulHi16(reg a, reg b) { return _mm256_mulhi_epu16(a, b); }
  static reg Shr8(reg a) { return _mm256_srli_epi16(a, 8); }
  static reg Shr7(reg a) { return _mm256_srli_epi16(a, 7); }
  static reg Min16(reg a, reg b) { return _mm256_min_epi16(a, b); }
  static reg AddSat8(reg a, reg b) { return _mm256_adds_epu8(a, b); }
  static reg SubSat8(reg a, reg b) { return _mm256_subs_epu8(a, b); }
  static reg Max8(reg a, reg b) { return _mm256_max_epu8(a, b); }
  static reg Min8(reg a, reg b) { return _mm256_min_epu8(a, b); }
  static reg And(reg a, reg b) { return _mm256_and_si256(a, b); }
  static reg Or(reg a, reg b) { return _mm256_or_si256(a, b); }
  static reg AndNot(reg a, reg b) { return _mm256_andnot_si256(a, b); }
  static reg SpreadAlpha(reg v) {
    const reg pick = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7,
                                      7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    return _mm256_shuffle_epi8(v, pick);
  }
  static reg ExpandMask(const uint8_t* m) {
    long long word;
    __builtin_memcpy(&word, m, 8);
    const reg dwords = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(word));
    const reg spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4,
                                        4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    return _mm256_shuffle_epi8(dwords, spread);
  }
  static void ExpandWeights(const uint16_t* m, reg* lo, reg* hi) {
    const reg dwords = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
    const reg spread = _mm256_or_si256(dwords, _mm256_slli_epi32(dwords, 16));
    *lo = _mm256_unpacklo_epi32(spread, spread);
    *hi = _mm256_unpackhi_epi32(spread, spread);
  }
  static reg MaskDwords(const uint8_t* m) {
    long long word;
    __builtin_memcpy(&word, m, 8);
    return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(word));
  }
  static bool AnyZeroAlpha(reg v) {
    const reg alpha = _mm256_and_si256(v, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256())) != 0;
  }
  static bool AllZero(reg v) { return _mm256_testz_si256(v, v) != 0; }
  static reg AlphaDwords(reg v) { return _mm256_srli_epi32(v, 24); }
  static reg ToAlpha(reg v) { return _mm256_slli_epi32(v, 24); }
  static void Weights(reg da32, reg o32, reg* lo, reg* hi) {
    // One gather of g_weightTable[da][o]: index da x 256 + o in each pixel's 32-bit lane. The table
    // is padded so the four bytes read at the last entry stay inside it.
    const reg index = _mm256_or_si256(_mm256_slli_epi32(da32, 8), o32);
    const auto* table = reinterpret_cast<const int*>(&g_weightTable[0][0]);
    const reg w = _mm256_and_si256(_mm256_i32gather_epi32(table, index, 1), _mm256_set1_epi32(0xFF));
    const reg m = _mm256_add_epi32(w, _mm256_min_epi32(w, _mm256_set1_epi32(1)));  // a + 1 for a >= 1
    const reg spread = _mm256_or_si256(m, _mm256_slli_epi32(m, 16));               // m in both halves
    // Unpacking works within 128-bit halves: the low vector holds pixels 0, 1 and 4, 5.
    *lo = _mm256_unpacklo_epi32(spread, spread);
    *hi = _mm256_unpackhi_epi32(spread, spread);
  }
};

const SimdKernels kAvx2Kernels = pixel_simd::Rows<Avx2>::Kernels();

}  // namespace

const SimdKernels* GetAvx2Kernels() {
  return &kAvx2Kernels;
}

#else

const SimdKernels* GetAvx2Kernels() {
  return nullptr;
}

#endif
