#pragma once
// What the two forms share: the operation and policy codes, the level ranges, the keying decision, the
// table-driven pixel that the integer form uses everywhere and the SIMD form for the pixels left over
// after its groups of four, and the row walk. Private to this folder.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "blit16/operations.h"
#include "blit16/tables.h"

namespace blit16::detail {

// Named like the members so the member definitions can be generated from the same lists.
// bright_hi_ is the SIMD form's helper for brightness above level 32; it has no table slot.
enum class Op {
  copy_,
  bright_,
  blend_,
  add_,
  sub_,
  rule_,
  rulecut_,
  bright_addmark_,
  bright_submark_,
  copy_blendmark_,
  xor_,
  blend_dstmark_,
  blend_dstkey_,
  and_,
  bright_hi_
};
enum class Policy { msrc, mclr, mset, minv };
enum class Keying { kNone, kMarked, kKeyed, kMarkedOrKeyed };

inline constexpr uint16_t kColour = 0x7FFF;
inline constexpr uint16_t kMark = 0x8000;

constexpr bool UsesRule(Op op) {
  return op == Op::rule_ || op == Op::rulecut_;
}
constexpr bool IsLogical(Op op) {
  return op == Op::copy_ || op == Op::xor_ || op == Op::and_;
}

// The levels an operation accepts; anything outside is clamped before it picks a table row.
constexpr uint32_t MinLevel(Op op) {
  return op == Op::bright_hi_ ? 32 : 0;
}
constexpr uint32_t MaxLevel(Op op) {
  return op == Op::bright_ || op == Op::bright_hi_ || op == Op::rule_ ? 64 : 32;
}

// Which source pixels the operation skips for these flags. The two mark-brightness operations know
// only the colour key, and copy_blendmark has its own rule built in.
constexpr Keying KeyingFor(Op op, uint32_t flags) {
  const uint32_t mode = flags & kKeyMask;
  if (op == Op::copy_blendmark_) return Keying::kNone;
  if (op == Op::bright_addmark_ || op == Op::bright_submark_)
    return mode == kSkipKeyed ? Keying::kKeyed : Keying::kNone;
  switch (mode) {
    case kSkipMarked:
      return Keying::kMarked;
    case kSkipKeyed:
      return Keying::kKeyed;
    case kSkipMarkedOrKeyed:
      return Keying::kMarkedOrKeyed;
    default:
      return Keying::kNone;
  }
}

inline bool SameColour(uint16_t a, uint16_t b) {
  return ((a ^ b) & kColour) == 0;
}

template <Keying K>
inline bool Skip(uint16_t source, uint16_t sourceKey) {
  if constexpr (K == Keying::kMarked) return (source & kMark) != 0;
  if constexpr (K == Keying::kKeyed) return SameColour(source, sourceKey);
  if constexpr (K == Keying::kMarkedOrKeyed) return (source & kMark) != 0 || SameColour(source, sourceKey);
  return false;
}

// The parameters of one call, level clamped, table rows picked.
struct Setup {
  uint32_t level;
  uint16_t sourceKey, destKey, andMask;
  uint16_t ruleXor;  // lane 0, the one the per-pixel path reads
  const LookupTables* tables;
  const uint8_t* blend;  // the level's 1024-byte rows
  const uint8_t* add;
  const uint8_t* sub;
};

inline Setup MakeSetup(Op op, const BltParam& p) {
  uint32_t level = p.level;
  if (level < MinLevel(op)) level = MinLevel(op);
  if (level > MaxLevel(op)) level = MaxLevel(op);
  const LookupTables& t = Tables();
  const uint32_t low = level > 32 ? 32 : level;
  return Setup{level, p.sourceKey,         p.destKey,           p.andMask,        p.ruleXor[0],
               &t,    &t.blend[low][0][0], &t.add[level][0][0], &t.sub[low][0][0]};
}

// Three byte lookups in one level row: each 10-bit field of e is source * 32 + destination.
inline uint16_t Lookup(const uint8_t* row, uint32_t e) {
  return static_cast<uint16_t>(row[e & 0x3FF] | row[(e >> 10) & 0x3FF] << 5 | row[(e >> 20) & 0x3FF] << 10);
}

inline uint32_t Pair(const Setup& k, uint16_t s, uint16_t d) {
  return k.tables->spread[s & kColour] << 5 | k.tables->spread[d & kColour];
}
inline uint32_t SourceOnly(const Setup& k, uint16_t s) {
  return k.tables->spread[s & kColour] << 5;
}

// Bit 15 of a written pixel. sourceMark is the source's bit 15 (for and, already ANDed with the mask's).
template <Policy P>
inline uint16_t Mark(uint16_t colour, uint16_t sourceMark, uint16_t d) {
  if constexpr (P == Policy::msrc) return colour | sourceMark;
  if constexpr (P == Policy::mclr) return colour;
  if constexpr (P == Policy::mset) return colour | kMark;
  return ((d & kMark) | colour) ^ kMark;
}

// The soft rule's blend level for one rule value: 1 to 31 count as 2 to 32, then the level slides them.
inline uint32_t RuleWeight(uint16_t rule, uint16_t ruleXor, uint32_t level) {
  const uint32_t a = (rule ^ ruleXor) & 31;
  const int32_t w = static_cast<int32_t>((a == 0 ? 0 : a + 1) + level) - 32;
  return w < 0 ? 0 : w > 32 ? 32 : static_cast<uint32_t>(w);
}

// One pixel through the tables, keying already passed. Returns false when the operation writes nothing.
template <Op op, Policy P>
inline bool ScalarPixel(const Setup& k, uint16_t s, uint16_t d, uint16_t r, uint16_t* out) {
  uint16_t colour;
  uint16_t sourceMark = s & kMark;
  if constexpr (op == Op::copy_) {
    colour = s & kColour;
  } else if constexpr (op == Op::bright_ || op == Op::bright_hi_) {
    colour = Lookup(k.add, SourceOnly(k, s));
  } else if constexpr (op == Op::blend_) {
    colour = Lookup(k.blend, Pair(k, s, d));
  } else if constexpr (op == Op::add_) {
    colour = Lookup(k.add, Pair(k, s, d));
  } else if constexpr (op == Op::sub_) {
    colour = Lookup(k.sub, Pair(k, s, d));
  } else if constexpr (op == Op::rule_) {
    colour = Lookup(&k.tables->blend[RuleWeight(r, k.ruleXor, k.level)][0][0], Pair(k, s, d));
  } else if constexpr (op == Op::rulecut_) {
    colour = ((r ^ k.ruleXor) & 31) < k.level ? s & kColour : d & kColour;
  } else if constexpr (op == Op::bright_addmark_) {
    colour = Lookup(k.add, sourceMark ? Pair(k, s, d) : SourceOnly(k, s));
  } else if constexpr (op == Op::bright_submark_) {
    colour = sourceMark ? Lookup(k.sub, Pair(k, s, d)) : Lookup(k.add, SourceOnly(k, s));
  } else if constexpr (op == Op::copy_blendmark_) {
    if (!sourceMark && SameColour(s, k.sourceKey)) return false;
    colour = sourceMark ? Lookup(k.blend, Pair(k, s, d)) : s & kColour;
  } else if constexpr (op == Op::xor_) {
    colour = (s ^ d) & kColour;
  } else if constexpr (op == Op::blend_dstmark_) {
    colour = (d & kMark) ? s & kColour : Lookup(k.blend, Pair(k, s, d));
  } else if constexpr (op == Op::blend_dstkey_) {
    colour = SameColour(d, k.destKey) ? Lookup(k.blend, Pair(k, s, d)) : s & kColour;
  } else {
    static_assert(op == Op::and_);
    const uint16_t masked = s & k.andMask;
    colour = masked & kColour;
    sourceMark = masked & kMark;
  }
  *out = Mark<P>(colour, sourceMark, d);
  return true;
}

// Pixels [from, width) of one row, one at a time through the tables.
template <Op op, Policy P, Keying K>
inline void ScalarSpan(const Setup& k, uint16_t* d, const uint16_t* s, const uint16_t* r, int32_t from,
                       int32_t width) {
  for (int32_t x = from; x < width; ++x) {
    if (Skip<K>(s[x], k.sourceKey)) continue;
    uint16_t out;
    if (ScalarPixel<op, P>(k, s[x], d[x], UsesRule(op) ? r[x] : 0, &out)) d[x] = out;
  }
}

// Calls f with the keying as a compile-time constant, so each keying mode gets its own loop.
template <class F>
inline void WithKeying(Keying keying, F f) {
  switch (keying) {
    case Keying::kNone:
      return f(std::integral_constant<Keying, Keying::kNone>{});
    case Keying::kMarked:
      return f(std::integral_constant<Keying, Keying::kMarked>{});
    case Keying::kKeyed:
      return f(std::integral_constant<Keying, Keying::kKeyed>{});
    case Keying::kMarkedOrKeyed:
      return f(std::integral_constant<Keying, Keying::kMarkedOrKeyed>{});
  }
}

// The arguments of a member, passed on unchanged.
#define BLIT16_ARGUMENTS \
  destination, source, rule, width, parameters, destinationPitch, sourcePitch, rulePitch, height

// Calls row(destination, source, rule) for each row, from the rows' own start addresses. The pointers
// are 64-bit and the pitches may be negative, so each row's address is worked out from the first
// one in bytes, and no address is formed for a row that is not drawn.
template <bool kWithRule, class Row>
inline void ForEachRow(uint16_t* destination, const uint16_t* source, const uint16_t* rule, int32_t width,
                       int32_t destinationPitch, int32_t sourcePitch, int32_t rulePitch, int32_t height,
                       Row row) {
  if (width <= 0 || height <= 0) return;
  auto* d = reinterpret_cast<unsigned char*>(destination);
  auto* s = reinterpret_cast<const unsigned char*>(source);
  auto* r = reinterpret_cast<const unsigned char*>(rule);
  for (int32_t y = 0; y < height; ++y) {
    const ptrdiff_t line = y;
    row(reinterpret_cast<uint16_t*>(d + line * destinationPitch),
        reinterpret_cast<const uint16_t*>(s + line * sourcePitch),
        kWithRule ? reinterpret_cast<const uint16_t*>(r + line * rulePitch) : nullptr);
  }
}

}  // namespace blit16::detail
