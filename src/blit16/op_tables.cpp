// The eight operation tables, filled at compile time. Their order is fixed: the integer forms in
// policy order msrc, mclr, mset, minv, then the SIMD forms in the same order.

#include "blit16/operations.h"

namespace blit16 {

#define BLIT16_PASTE(prefix, op, policy) &prefix##op##policy,
#define BLIT16_ENTRY(prefix, op, policy) BLIT16_PASTE(prefix, op, policy)  // expands the policy first
#define BLIT16_INTEGER_ENTRY(op) BLIT16_ENTRY(blt16_, op, BLIT16_POLICY)
#define BLIT16_SIMD_ENTRY(op) BLIT16_ENTRY(blt16mmx_, op, BLIT16_POLICY)
#define BLIT16_TABLE(entry) \
  { BLIT16_OPERATIONS(entry) nullptr, nullptr }

const BltFunc g_opTables[8][kTableEntries] = {
#define BLIT16_POLICY msrc
    BLIT16_TABLE(BLIT16_INTEGER_ENTRY),
#undef BLIT16_POLICY
#define BLIT16_POLICY mclr
    BLIT16_TABLE(BLIT16_INTEGER_ENTRY),
#undef BLIT16_POLICY
#define BLIT16_POLICY mset
    BLIT16_TABLE(BLIT16_INTEGER_ENTRY),
#undef BLIT16_POLICY
#define BLIT16_POLICY minv
    BLIT16_TABLE(BLIT16_INTEGER_ENTRY),
#undef BLIT16_POLICY
#define BLIT16_POLICY msrc
    BLIT16_TABLE(BLIT16_SIMD_ENTRY),
#undef BLIT16_POLICY
#define BLIT16_POLICY mclr
    BLIT16_TABLE(BLIT16_SIMD_ENTRY),
#undef BLIT16_POLICY
#define BLIT16_POLICY mset
    BLIT16_TABLE(BLIT16_SIMD_ENTRY),
#undef BLIT16_POLICY
#define BLIT16_POLICY minv
    BLIT16_TABLE(BLIT16_SIMD_ENTRY),
#undef BLIT16_POLICY
};

static_assert(kOperationCount + 2 == kTableEntries);

const BltFunc (&blt16_optable_msrc)[kTableEntries] = g_opTables[0];
const BltFunc (&blt16_optable_mclr)[kTableEntries] = g_opTables[1];
const BltFunc (&blt16_optable_mset)[kTableEntries] = g_opTables[2];
const BltFunc (&blt16_optable_minv)[kTableEntries] = g_opTables[3];
const BltFunc (&blt16mmx_optable_msrc)[kTableEntries] = g_opTables[4];
const BltFunc (&blt16mmx_optable_mclr)[kTableEntries] = g_opTables[5];
const BltFunc (&blt16mmx_optable_mset)[kTableEntries] = g_opTables[6];
const BltFunc (&blt16mmx_optable_minv)[kTableEntries] = g_opTables[7];

}  // namespace blit16
