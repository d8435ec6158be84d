// The SIMD forms: groups of four pixels in the low 64 bits of an SSE2 register, the channel arithmetic
// done with 16-bit multiplies instead of table lookups, the keying as a per-lane mask so that a row has
// no branch inside its groups. Whatever is left of a row after its groups goes through the same
// table-driven pixel as the integer form; within each operation's level range both give the same
// pixels.

#include <emmintrin.h>

#include "blit16/operations.h"
#include "blit16/pixel.h"

namespace blit16 {
namespace {

using detail::Keying;
using detail::Op;
using detail::Policy;
using detail::Setup;

// The call's parameters, one 16-bit lane each.
struct Lanes {
  __m128i level;      // L
  __m128i inverse;    // 32 - L, or L - 32 for brightness toward white
  __m128i level64;    // L * 64, the add/sub step
  __m128i sourceKey;  // colour bits only
  __m128i destKey;
  __m128i andMask;
  __m128i ruleXor;  // lane k for pixel k of a group
};

const __m128i kChannel = _mm_set1_epi16(0x001F);
const __m128i k32 = _mm_set1_epi16(0x0020);
const __m128i k1 = _mm_set1_epi16(0x0001);
const __m128i kColourLanes = _mm_set1_epi16(0x7FFF);
const __m128i kMarkLanes = _mm_set1_epi16(static_cast<int16_t>(0x8000));

inline __m128i Or3(__m128i a, __m128i b, __m128i c) {
  return _mm_or_si128(a, _mm_or_si128(b, c));
}
inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}
inline __m128i Colour(__m128i p) {
  return _mm_and_si128(p, kColourLanes);
}
inline __m128i Marked(__m128i p) {
  return _mm_srai_epi16(p, 15);
}
inline __m128i SameColour(__m128i a, __m128i keyColour) {
  return _mm_cmpeq_epi16(Colour(a), keyColour);
}

template <int kShift>
inline __m128i Channel(__m128i p) {
  return _mm_and_si128(_mm_srli_epi16(p, kShift), kChannel);
}

// Applies f to the blue, green and red channels of s and d (each 0 to 31 in its lane) and packs the
// three results, each 0 to 31, back into a colour.
template <class F>
inline __m128i PerChannel(__m128i s, __m128i d, F f) {
  return Or3(f(Channel<0>(s), Channel<0>(d)), _mm_slli_epi16(f(Channel<5>(s), Channel<5>(d)), 5),
             _mm_slli_epi16(f(Channel<10>(s), Channel<10>(d)), 10));
}

// (s * w + d * (32 - w)) / 32: at most 31 * 32, well inside 16 bits.
inline __m128i BlendColour(__m128i s, __m128i d, __m128i w, __m128i inverse) {
  return PerChannel(s, d, [&](__m128i sc, __m128i dc) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, w), _mm_mullo_epi16(dc, inverse)), 5);
  });
}

// d * 2048 + s * L * 64 saturates exactly when d + s * L / 32 reaches 32, so the top five bits are
// min(31, d + s * L / 32).
inline __m128i AddColour(__m128i s, __m128i d, __m128i level64) {
  return PerChannel(s, d, [&](__m128i sc, __m128i dc) {
    return _mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(dc, 11), _mm_mullo_epi16(sc, level64)), 11);
  });
}

// d * 2048 - s * L * 64, saturating at 0: the top five bits are max(0, d - ceiling(s * L / 32)).
inline __m128i SubColour(__m128i s, __m128i d, __m128i level64) {
  return PerChannel(s, d, [&](__m128i sc, __m128i dc) {
    return _mm_srli_epi16(_mm_subs_epu16(_mm_slli_epi16(dc, 11), _mm_mullo_epi16(sc, level64)), 11);
  });
}

// The rule value of each lane, (rule ^ the lane's XOR) & 31.
inline __m128i RuleValue(__m128i r, const Lanes& v) {
  return _mm_and_si128(_mm_xor_si128(r, v.ruleXor), kChannel);
}

template <Keying K>
inline __m128i SkipMask(__m128i s, const Lanes& v) {
  if constexpr (K == Keying::kMarked) return Marked(s);
  if constexpr (K == Keying::kKeyed) return SameColour(s, v.sourceKey);
  if constexpr (K == Keying::kMarkedOrKeyed) return _mm_or_si128(Marked(s), SameColour(s, v.sourceKey));
  return _mm_setzero_si128();
}

// The new pixels of one group. `keep` arrives holding the keying's skip lanes; operations that write
// nothing for some pixels add those lanes to it.
template <Op op, Policy P>
inline __m128i Group(const Lanes& v, __m128i s, __m128i d, __m128i r, __m128i* keep) {
  __m128i colour;
  __m128i sourceMark = _mm_and_si128(s, kMarkLanes);
  if constexpr (op == Op::copy_) {
    colour = Colour(s);
  } else if constexpr (op == Op::bright_) {
    colour = AddColour(s, _mm_setzero_si128(), v.level64);
  } else if constexpr (op == Op::bright_hi_) {
    colour = BlendColour(s, kColourLanes, _mm_sub_epi16(_mm_set1_epi16(64), v.level), v.inverse);
  } else if constexpr (op == Op::blend_) {
    colour = BlendColour(s, d, v.level, v.inverse);
  } else if constexpr (op == Op::add_) {
    colour = AddColour(s, d, v.level64);
  } else if constexpr (op == Op::sub_) {
    colour = SubColour(s, d, v.level64);
  } else if constexpr (op == Op::rule_) {
    const __m128i a = RuleValue(r, v);
    const __m128i stepped = _mm_add_epi16(a, _mm_and_si128(_mm_cmpgt_epi16(a, _mm_setzero_si128()), k1));
    const __m128i w = _mm_min_epi16(_mm_subs_epu16(_mm_add_epi16(stepped, v.level), k32), k32);
    colour = BlendColour(s, d, w, _mm_sub_epi16(k32, w));
  } else if constexpr (op == Op::rulecut_) {
    colour = Colour(Select(_mm_cmplt_epi16(RuleValue(r, v), v.level), s, d));
  } else if constexpr (op == Op::bright_addmark_) {
    colour = AddColour(s, _mm_and_si128(d, Marked(s)), v.level64);
  } else if constexpr (op == Op::bright_submark_) {
    // Unmarked sources are brightened like bright does, marked ones subtracted from the destination.
    colour = Select(Marked(s), SubColour(s, d, v.level64), AddColour(s, _mm_setzero_si128(), v.level64));
  } else if constexpr (op == Op::copy_blendmark_) {
    const __m128i marked = Marked(s);
    *keep = _mm_andnot_si128(marked, SameColour(s, v.sourceKey));
    colour = Select(marked, BlendColour(s, d, v.level, v.inverse), Colour(s));
  } else if constexpr (op == Op::xor_) {
    colour = Colour(_mm_xor_si128(s, d));
  } else if constexpr (op == Op::blend_dstmark_) {
    colour = Select(Marked(d), Colour(s), BlendColour(s, d, v.level, v.inverse));
  } else if constexpr (op == Op::blend_dstkey_) {
    colour = Select(SameColour(d, v.destKey), BlendColour(s, d, v.level, v.inverse), Colour(s));
  } else {
    static_assert(op == Op::and_);
    const __m128i masked = _mm_and_si128(s, v.andMask);
    colour = Colour(masked);
    sourceMark = _mm_and_si128(masked, kMarkLanes);
  }
  if constexpr (P == Policy::msrc) return _mm_or_si128(colour, sourceMark);
  if constexpr (P == Policy::mclr) return colour;
  if constexpr (P == Policy::mset) return _mm_or_si128(colour, kMarkLanes);
  return _mm_or_si128(_mm_andnot_si128(d, kMarkLanes), colour);
}

inline __m128i Load4(const uint16_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline void Store4(uint16_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

template <Op op, Policy P, Keying K>
void Rows(BLIT16_SIGNATURE, const Setup& k, const Lanes& v) {
  (void)parameters;
  constexpr bool kWithRule = detail::UsesRule(op);
  detail::ForEachRow<kWithRule>(destination, source, rule, width, destinationPitch, sourcePitch, rulePitch,
                                height, [&](uint16_t* d, const uint16_t* s, const uint16_t* r) {
                                  int32_t x = 0;
                                  for (; x + 4 <= width; x += 4) {
                                    const __m128i sv = Load4(s + x), dv = Load4(d + x);
                                    const __m128i rv = kWithRule ? Load4(r + x) : _mm_setzero_si128();
                                    __m128i keep = SkipMask<K>(sv, v);
                                    const __m128i out = Group<op, P>(v, sv, dv, rv, &keep);
                                    Store4(d + x, Select(keep, dv, out));
                                  }
                                  detail::ScalarSpan<op, P, K>(k, d, s, r, x, width);
                                });
}

inline __m128i Lane(uint32_t value) {
  return _mm_set1_epi16(static_cast<int16_t>(value));
}

template <Op op, Policy P>
void Simd(BLIT16_SIGNATURE) {
  const Setup k = detail::MakeSetup(op, *parameters);
  Lanes v;
  v.level = Lane(k.level);
  v.inverse = Lane(op == Op::bright_hi_ ? k.level - 32 : 32 - k.level);
  v.level64 = Lane(k.level * 64);
  v.sourceKey = Lane(k.sourceKey & detail::kColour);
  v.destKey = Lane(k.destKey & detail::kColour);
  v.andMask = Lane(k.andMask);
  v.ruleXor = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(parameters->ruleXor));
  detail::WithKeying(detail::KeyingFor(op, parameters->flags),
                     [&](auto keying) { Rows<op, P, decltype(keying)::value>(BLIT16_ARGUMENTS, k, v); });
}

}  // namespace

#define BLIT16_DEFINE_MEMBER(op, policy)            \
  void blt16mmx_##op##policy(BLIT16_SIGNATURE) {    \
    Simd<Op::op, Policy::policy>(BLIT16_ARGUMENTS); \
  }
// Brightness hands levels above 32 to its toward-white helper.
#define BLIT16_DEFINE_BRIGHT(op, policy)                    \
  void blt16mmx_bright_##policy(BLIT16_SIGNATURE) {         \
    if (parameters->level > 32) {                           \
      blt16mmx_bright_hi_##policy(BLIT16_ARGUMENTS);        \
      return;                                               \
    }                                                       \
    Simd<Op::bright_, Policy::policy>(BLIT16_ARGUMENTS);    \
  }                                                         \
  void blt16mmx_bright_hi_##policy(BLIT16_SIGNATURE) {      \
    Simd<Op::bright_hi_, Policy::policy>(BLIT16_ARGUMENTS); \
  }
#define BLIT16_DEFINE_OPERATION(op) BLIT16_POLICIES(BLIT16_DEFINE_MEMBER, op)
BLIT16_DEFINE_OPERATION(copy_)
BLIT16_POLICIES(BLIT16_DEFINE_BRIGHT, bright_)
BLIT16_DEFINE_OPERATION(blend_)
BLIT16_DEFINE_OPERATION(add_)
BLIT16_DEFINE_OPERATION(sub_)
BLIT16_DEFINE_OPERATION(rule_)
BLIT16_DEFINE_OPERATION(rulecut_)
BLIT16_DEFINE_OPERATION(bright_addmark_)
BLIT16_DEFINE_OPERATION(bright_submark_)
BLIT16_DEFINE_OPERATION(copy_blendmark_)
BLIT16_DEFINE_OPERATION(xor_)
BLIT16_DEFINE_OPERATION(blend_dstmark_)
BLIT16_DEFINE_OPERATION(blend_dstkey_)
BLIT16_DEFINE_OPERATION(and_)

}  // namespace blit16
