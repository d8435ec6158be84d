/*
 * Defines the shared pixel tables from constexpr builders; the header's extern declarations give
 * these constants external linkage.
 */
#include "gfx/blend_tables.h"

using namespace blend_tables_detail;

constexpr std::array<uint32_t, 256> g_byteSpread = MakeByteSpread();
constexpr Factors g_alphaFactor = MakeAlphaFactor(1);
// Opacities 1 and 2 also weigh 0 here; 3 gives 4.
constexpr Factors g_alphaFactorCut = MakeAlphaFactor(3);
constexpr Table256 g_mulTable = MakeMul();
constexpr Table256 g_unionTable = MakeUnion();

namespace blend_tables_detail {
constexpr std::array<uint8_t, kClampHigh - kClampLow + 1> g_clampStorage = MakeClamp();
constexpr WeightTable g_weightStorage = MakeWeight();
}  // namespace blend_tables_detail
