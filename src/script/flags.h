#pragma once
// The 2048 one-bit flags of the script language, live and in their two copies. Flag n is bit
// 0x80 >> (n % 8) of byte n / 8: the lowest-numbered flag of a byte is its most significant bit. The
// save data stores the 256 bytes in this order, so the bit order is part of that file's format.

#include <cstdint>

inline constexpr int kFlagCount = 2048;
inline constexpr int kFlagBytes = kFlagCount / 8;

extern uint8_t g_flags[kFlagBytes];          // the live flags
extern uint8_t g_flagsBackup[kFlagBytes];    // the save-point copy
extern uint8_t g_flagsRollback[kFlagBytes];  // the rollback copy

void ClearFlags();
void ClearRollbackFlags();
// Numbers outside 0..2047 change nothing and read as 0.
void SetFlag(int32_t n, int32_t on);
int32_t TestFlag(int32_t n);
