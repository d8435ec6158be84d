// The SSE2 lane operations for the vector rows (four pixels per step).

#include "gfx/pixel_simd_impl.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>

namespace {

// The register operations that pixel_simd::Rows is instantiated with. A reg holds four 32-bit
// pixels, or two pixels in eight 16-bit lanes: Lo8 widens pixels 0 and 1, Hi8 pixels 2 and 3, and
// Pack joins the halves in that order.
struct Sse2 {
  using reg = __m128i;
  static constexpr int kPixels = 4;

  static reg Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, reg v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static reg Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  static reg Set64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  static reg Zero() { return _mm_setzero_si128(); }
  static reg Lo8(reg v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
  static reg Hi8(reg v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
  // Lanes are read as signed and clamped to 0..255: 300 packs to 255, but 0x8000 and above count
  // as negative and pack to 0.
  static reg Pack(reg lo, reg hi) { return _mm_packus_epi16(lo, hi); }
  static reg Add16(reg a, reg b) { return _mm_add_epi16(a, b); }
  static reg Sub16(reg a, reg b) { return _mm_sub_epi16(a, b); }
  static reg Mul16(reg a, reg b) { return _mm_mullo_epi16(a, b); }
  static reg MulHi16(reg a, reg b) { return _mm_mulhi_epu16(a, b); }
  static reg Shr8(reg a) { return _mm_srli_epi16(a, 8); }
  static reg Shr7(reg a) { return _mm_srli_epi16(a, 7); }
  // The comparison is signed, so a lane of 0x8000 or more counts as smaller than one below it.
  static reg Min16(reg a, reg b) { return _mm_min_epi16(a, b); }
  static reg AddSat8(reg a, reg b) { return _mm_adds_epu8(a, b); }
  static reg SubSat8(reg a, reg b) { return _mm_subs_epu8(a, b); }
  static reg Max8(reg a, reg b) { return _mm_max_epu8(a, b); }
  static reg Min8(reg a, reg b) { return _mm_min_epu8(a, b); }
  static reg And(reg a, reg b) { return _mm_and_si128(a, b); }
  static reg Or(reg a, reg b) { return _mm_or_si128(a, b); }
  static reg AndNot(reg a, reg b) { return _mm_andnot_si128(a, b); }
  static reg SpreadAlpha(reg v) {
    // 0x80123456 shifts down to 0x80, and the copies at bits 8, 16 and 24 make 0x80808080.
    const reg a = _mm_srli_epi32(v, 24);
    return _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)),
                        _mm_or_si128(_mm_slli_epi32(a, 16), _mm_slli_epi32(a, 24)));
  }
  static reg ExpandMask(const uint8_t* m) {
    uint32_t word;
    __builtin_memcpy(&word, m, 4);
    const reg b = _mm_cvtsi32_si128(static_cast<int>(word));
    // Doubling the bytes and then the words turns mask bytes 1 and 2 into 0x01010101 and
    // 0x02020202, one dword per pixel.
    const reg b2 = _mm_unpacklo_epi8(b, b);
    return _mm_unpacklo_epi16(b2, b2);
  }
  static void ExpandWeights(const uint16_t* m, reg* lo, reg* hi) {
    const reg w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m));
    // The halves match the split of Lo8 and Hi8: lo gets w0 four times, then w1 four times, and hi
    // gets w2 and w3 likewise.
    const reg pairs = _mm_unpacklo_epi16(w, w);
    *lo = _mm_unpacklo_epi32(pairs, pairs);
    *hi = _mm_unpackhi_epi32(pairs, pairs);
  }
  static reg MaskDwords(const uint8_t* m) {
    uint32_t word;
    __builtin_memcpy(&word, m, 4);
    const reg zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
  }
  static bool AnyZeroAlpha(reg v) {
    const reg alpha = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) != 0;
  }
  static bool AllZero(reg v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }
  static reg AlphaDwords(reg v) { return _mm_srli_epi32(v, 24); }
  static reg ToAlpha(reg v) { return _mm_slli_epi32(v, 24); }
  // Weights of g_weightTable[da][o] for each pixel, in all four 16-bit lanes of the pixel.
  static void Weights(reg da32, reg o32, reg* lo, reg* hi) {
    // SSE2 has no gather load, so the table indices go through memory; _mm_store_si128 needs the
    // 16-byte alignment.
    alignas(16) uint32_t da[4], o[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(da), da32);
    _mm_store_si128(reinterpret_cast<__m128i*>(o), o32);
    uint64_t w[4];
    // The multiplication copies the weight into four lanes, 0x0100 giving 0x0100010001000100; a
    // weight wider than 16 bits would carry into the next lane.
    for (int i = 0; i < 4; ++i) w[i] = 0x0001000100010001ull * Weight(g_weightTable[da[i]][o[i]]);
    *lo = _mm_set_epi64x(static_cast<long long>(w[1]), static_cast<long long>(w[0]));
    *hi = _mm_set_epi64x(static_cast<long long>(w[3]), static_cast<long long>(w[2]));
  }
};

const SimdKernels kSse2Kernels = pixel_simd::Rows<Sse2>::Kernels();

}  // namespace

const SimdKernels* GetSse2Kernels() {
  return &kSse2Kernels;
}

#else

// Built without SSE2 there is no table, so callers must handle null.
const SimdKernels* GetSse2Kernels() {
  return nullptr;
}

#endif
