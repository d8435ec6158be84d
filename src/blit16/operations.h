#pragma once
// The fourteen operations on 16-bit pixels (5:5:5 colour, bit 15 a per-pixel mark), each in four
// bit-15 policies and two forms: `blt16_<op>_<policy>` works pixel by pixel through the lookup tables,
// `blt16mmx_<op>_<policy>` works on groups of four pixels with SSE2 and gives the same pixels. The
// eight operation tables collect them in slot order.
//
// Pitches are in bytes and may be negative (bottom-up images); pixels are 16-bit aligned, rows need not
// be aligned further. There is no clipping: the caller passes rows that lie wholly inside its images.
// A width or height below 1 draws nothing.

#include <cstdint>

namespace blit16 {

// Values of flags & 0xFF0000, compared as a whole: any other value skips nothing.
inline constexpr uint32_t kKeyMask = 0xFF0000;
inline constexpr uint32_t kSkipMarked = 0x10000;         // skip marked source pixels
inline constexpr uint32_t kSkipKeyed = 0x40000;          // skip source pixels of the key colour
inline constexpr uint32_t kSkipMarkedOrKeyed = 0x50000;  // both

struct BltParam {
  uint32_t flags = 0;
  uint8_t level = 0;
  uint16_t sourceKey = 0;  // low 15 bits: the colour key of the source
  uint16_t destKey = 0;    // low 15 bits: compared with the destination colour (blend_dstkey)
  uint16_t andMask = 0;    // and
  // Four lanes, lane k for the k-th pixel of every group of four in the SIMD forms; the integer forms
  // read only the low 5 bits of lane 0, so callers store the same value in all four.
  uint16_t ruleXor[4] = {0, 0, 0, 0};
};

using BltFunc = void (*)(uint16_t* destination, const uint16_t* source, const uint16_t* rule, int32_t width,
                         const BltParam* parameters, int32_t destinationPitch, int32_t sourcePitch,
                         int32_t rulePitch, int32_t height);

// The operations in slot order, and the bit-15 policies in table order.
// Each name carries its trailing underscore, because "and" and "xor" are operator words that the
// preprocessor will not paste.
#define BLIT16_OPERATIONS(X)                                                                              \
  X(copy_)                                                                                                \
  X(bright_)                                                                                              \
  X(blend_) X(add_) X(sub_) X(rule_) X(rulecut_) X(bright_addmark_) X(bright_submark_) X(copy_blendmark_) \
      X(xor_) X(blend_dstmark_) X(blend_dstkey_) X(and_)
#define BLIT16_POLICIES(X, op) X(op, msrc) X(op, mclr) X(op, mset) X(op, minv)

#define BLIT16_SIGNATURE                                                                            \
  uint16_t *destination, const uint16_t *source, const uint16_t *rule, int32_t width,               \
      const BltParam *parameters, int32_t destinationPitch, int32_t sourcePitch, int32_t rulePitch, \
      int32_t height

#define BLIT16_DECLARE_MEMBER(op, policy)    \
  void blt16_##op##policy(BLIT16_SIGNATURE); \
  void blt16mmx_##op##policy(BLIT16_SIGNATURE);
#define BLIT16_DECLARE_OPERATION(op) BLIT16_POLICIES(BLIT16_DECLARE_MEMBER, op)
BLIT16_OPERATIONS(BLIT16_DECLARE_OPERATION)
#undef BLIT16_DECLARE_OPERATION
#undef BLIT16_DECLARE_MEMBER

// Brightness above level 32 in the SIMD form: blends the source toward white at level 64 - L.
// blt16mmx_bright_<policy> hands levels above 32 to it.
void blt16mmx_bright_hi_msrc(BLIT16_SIGNATURE);
void blt16mmx_bright_hi_mclr(BLIT16_SIGNATURE);
void blt16mmx_bright_hi_mset(BLIT16_SIGNATURE);
void blt16mmx_bright_hi_minv(BLIT16_SIGNATURE);

// The operation tables: entries 0 to 13 in slot order, entries 14 and 15 null. Table number is
// form * 4 + policy (form 0 integer, 1 SIMD; policy msrc, mclr, mset, minv).
inline constexpr int kOperationCount = 14;
inline constexpr int kTableEntries = 16;
extern const BltFunc g_opTables[8][kTableEntries];

extern const BltFunc (&blt16_optable_msrc)[kTableEntries];
extern const BltFunc (&blt16_optable_mclr)[kTableEntries];
extern const BltFunc (&blt16_optable_mset)[kTableEntries];
extern const BltFunc (&blt16_optable_minv)[kTableEntries];
extern const BltFunc (&blt16mmx_optable_msrc)[kTableEntries];
extern const BltFunc (&blt16mmx_optable_mclr)[kTableEntries];
extern const BltFunc (&blt16mmx_optable_mset)[kTableEntries];
extern const BltFunc (&blt16mmx_optable_minv)[kTableEntries];

}  // namespace blit16
