#pragma once
// The lookup tables behind the integer forms of the 16-bit pixel operations, built once at start-up.
//
// Every per-channel operation on 5-bit channels is a byte lookup: the first index is the level, the
// second the source channel, the third the destination channel. The spread table turns a 15-bit colour
// into its three channels in separate 10-bit fields, so that one shift and one OR give the three row
// indices of a source/destination pair.

#include <cstdint>

namespace blit16 {

inline constexpr int kBlendLevels = 33;  // 0 to 32
inline constexpr int kAddLevels = 65;    // 0 to 64; rows above 32 brighten toward white
inline constexpr int kSubLevels = 33;    // 0 to 32

struct LookupTables {
  uint8_t sub[kSubLevels][32][32];
  uint8_t add[kAddLevels][32][32];
  uint8_t blend[kBlendLevels][32][32];
  uint32_t spread[32768];  // red in bits 20-24, green in 10-14, blue in 0-4
};

// The process-wide tables. They hold zeros until BuildBlendTables has run, and never change after.
const LookupTables& Tables();

// Fills the blend, add, sub and spread tables, then stores HasMMX() as the MMX flag and returns it.
uint32_t BuildBlendTables();

// 1 when the processor reports MMX through CPUID leaf 1, else 0.
uint32_t HasMMX();

// The flag stored by the last BuildBlendTables (0 before it runs).
uint32_t MmxFlag();

}  // namespace blit16
