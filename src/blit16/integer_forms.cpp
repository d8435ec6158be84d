// The integer forms: one pixel at a time through the lookup tables, with one loop per keying mode.

#include <cstring>

#include "blit16/operations.h"
#include "blit16/pixel.h"

namespace blit16 {
namespace {

using detail::Keying;
using detail::Op;
using detail::Policy;
using detail::Setup;

// The same policies on two pixels held in one 32-bit word.
template <Policy P>
uint32_t MarkPair(uint32_t colour, uint32_t sourceMark, uint32_t d) {
  if constexpr (P == Policy::msrc) return colour | sourceMark;
  if constexpr (P == Policy::mclr) return colour;
  if constexpr (P == Policy::mset) return colour | 0x80008000u;
  return ((d & 0x80008000u) | colour) ^ 0x80008000u;
}

// Unkeyed copy, xor and and: two pixels per 32-bit access (rows need not be 4-byte aligned, hence
// memcpy), an odd last pixel on its own.
template <Op op, Policy P>
void PairRows(BLIT16_SIGNATURE, const Setup& k) {
  (void)parameters;
  const uint32_t mask = k.andMask * 0x10001u;
  detail::ForEachRow<false>(destination, source, rule, width, destinationPitch, sourcePitch, rulePitch,
                            height, [&](uint16_t* d, const uint16_t* s, const uint16_t*) {
                              int32_t x = 0;
                              for (; x + 2 <= width; x += 2) {
                                uint32_t sp, dp;
                                std::memcpy(&sp, s + x, 4);
                                std::memcpy(&dp, d + x, 4);
                                uint32_t full = sp;
                                if constexpr (op == Op::xor_)
                                  full = ((sp ^ dp) & 0x7FFF7FFFu) | (sp & 0x80008000u);
                                if constexpr (op == Op::and_) full = sp & mask;
                                const uint32_t out = MarkPair<P>(full & 0x7FFF7FFFu, full & 0x80008000u, dp);
                                std::memcpy(d + x, &out, 4);
                              }
                              if (x < width) detail::ScalarPixel<op, P>(k, s[x], d[x], 0, &d[x]);
                            });
}

template <Op op, Policy P>
void Integer(BLIT16_SIGNATURE) {
  const Setup k = detail::MakeSetup(op, *parameters);
  detail::WithKeying(detail::KeyingFor(op, parameters->flags), [&](auto keying) {
    constexpr Keying K = decltype(keying)::value;
    if constexpr (K == Keying::kNone && detail::IsLogical(op)) {
      PairRows<op, P>(BLIT16_ARGUMENTS, k);
    } else {
      detail::ForEachRow<detail::UsesRule(op)>(destination, source, rule, width, destinationPitch,
                                               sourcePitch, rulePitch, height,
                                               [&](uint16_t* d, const uint16_t* s, const uint16_t* r) {
                                                 detail::ScalarSpan<op, P, K>(k, d, s, r, 0, width);
                                               });
    }
  });
}

}  // namespace

#define BLIT16_DEFINE_MEMBER(op, policy)               \
  void blt16_##op##policy(BLIT16_SIGNATURE) {          \
    Integer<Op::op, Policy::policy>(BLIT16_ARGUMENTS); \
  }
#define BLIT16_DEFINE_OPERATION(op) BLIT16_POLICIES(BLIT16_DEFINE_MEMBER, op)
BLIT16_OPERATIONS(BLIT16_DEFINE_OPERATION)

}  // namespace blit16
