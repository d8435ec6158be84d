/*
 * Sets, reads and clears one-bit flags packed eight to a byte. SetFlag and TestFlag derive the
 * same byte and mask from a number, so flag 10 is mask 0x20 of byte 1 in both.
 */
#include "script/flags.h"

#include <cstring>

uint8_t g_flags[kFlagBytes];
uint8_t g_flagsBackup[kFlagBytes];
uint8_t g_flagsRollback[kFlagBytes];

void ClearFlags() {
  std::memset(g_flags, 0, sizeof g_flags);
}

void ClearRollbackFlags() {
  std::memset(g_flagsRollback, 0, sizeof g_flagsRollback);
}

void SetFlag(int32_t n, int32_t on) {
  if (n < 0 || n >= kFlagCount) return;
  uint8_t bit = static_cast<uint8_t>(0x80u >> (n % 8));
  if (on)
    g_flags[n / 8] |= bit;
  else
    g_flags[n / 8] &= static_cast<uint8_t>(~bit);
}

int32_t TestFlag(int32_t n) {
  if (n < 0 || n >= kFlagCount) return 0;
  return (g_flags[n / 8] & (0x80u >> (n % 8))) ? 1 : 0;
}
