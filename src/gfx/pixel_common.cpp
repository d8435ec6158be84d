/*
 * Works out where a stretched blit samples its source, blurs single rows and picks the vector
 * kernels for the level held in the graphics environment. MakeStretchPlan clips first and then has
 * PlanAxis fill the tables of each axis, so the pixel loops only look positions up. A null kernel
 * table sends the drivers to their plain loops.
 */
#include "gfx/pixel_common.h"

#include <algorithm>

#include "gfx/gfx_environment.h"

namespace pixel_common {

namespace {

void PlanAxis(int32_t n, int32_t start, uint32_t fraction, uint64_t step, int32_t last, bool smooth,
              std::vector<int32_t>* pos, std::vector<uint8_t>* weight) {
  pos->resize(static_cast<size_t>(n));
  weight->assign(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    // p is 32.32 fixed point: the high half is the source offset, the top byte of the low half the
    // weight of the next pixel. From start 10 and fraction 0, step 0x80000000 puts i = 1 at 10
    // with weight 128.
    const uint64_t p = fraction + static_cast<uint64_t>(i) * step;
    const int64_t at = int64_t{start} + static_cast<int64_t>(p >> 32);
    (*pos)[static_cast<size_t>(i)] = static_cast<int32_t>(std::clamp<int64_t>(at, 0, last));
    if (smooth) (*weight)[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(p) >> 24);
  }
}

}  // namespace

bool MakeStretchPlan(const DibSurface* dst, const Rect& dstRect, const DibSurface* src, const Rect& srcRect,
                     bool smooth, StretchPlan* plan) {
  Rect d = dstRect, s = srcRect;
  StretchState st;
  plan->smooth = smooth;
  if (!PrepareStretch(dst, &st, &d, src, &s, &plan->smooth)) return false;
  plan->d = d;
  // Smoothing also reads the next column and row, so the last position drops by one: 98, not 99,
  // for width 100. PrepareStretch can change plan->smooth, hence the read after it.
  const int32_t lastCol = src->Width() - 1 - (plan->smooth ? 1 : 0);
  const int32_t lastRow = src->Height() - 1 - (plan->smooth ? 1 : 0);
  if (lastCol < 0 || lastRow < 0) return false;
  PlanAxis(plan->Width(), s.left, st.xFractionStart, st.xStep, lastCol, plan->smooth, &plan->col, &plan->wx);
  PlanAxis(plan->Height(), s.top, st.yFractionStart, st.yStep, lastRow, plan->smooth, &plan->row, &plan->wy);
  return true;
}

void BlurRow(const uint8_t* row, int32_t count, int step, int64_t radius, int32_t first, int32_t n,
             uint8_t* out, int outStep) {
  // Prefix sums over the whole row make each window a difference, whatever the radius.
  std::vector<int64_t> prefix(static_cast<size_t>(count) + 1, 0);
  for (int32_t i = 0; i < count; ++i) prefix[i + 1] = prefix[i] + row[static_cast<ptrdiff_t>(i) * step];
  const int64_t window = 2 * radius + 1;
  // Replaces the division by a 16-bit fixed-point factor: radius 1 gives 21845, and three values
  // of 255 still average to 255.
  const int64_t reciprocal = 65536 / window;
  const int64_t firstValue = row[0], lastValue = row[static_cast<ptrdiff_t>(count - 1) * step];
  for (int32_t k = 0; k < n; ++k) {
    const int64_t i = first + k;
    const int64_t lo = i - radius, hi = i + radius;
    const int64_t inLo = std::max<int64_t>(lo, 0), inHi = std::min<int64_t>(hi, count - 1);
    int64_t sum = 0;
    // Positions before the row count as its first value: i = 0 with radius 2 adds two copies.
    if (lo < 0) sum += (std::min<int64_t>(hi, -1) - lo + 1) * firstValue;
    if (hi > count - 1) sum += (hi - std::max<int64_t>(lo, count) + 1) * lastValue;
    if (inLo <= inHi) sum += prefix[inHi + 1] - prefix[inLo];
    out[static_cast<ptrdiff_t>(k) * outStep] = static_cast<uint8_t>((sum * reciprocal + 32768) >> 16);
  }
}

Form CurrentForm() {
  const GfxEnvironment* env = GetGfxEnvironment();
  const bool mmx = env->hasMmx != 0;
  const SimdKernels* kernels = GetSimdKernels(static_cast<uint32_t>(env->simd));
  return Form{mmx, mmx ? kernels : nullptr, kernels};
}

}  // namespace pixel_common

const SimdKernels* GetSimdKernels(uint32_t level) {
  switch (static_cast<SimdLevel>(level)) {
    case SimdLevel::kAvx2:
      if (const SimdKernels* k = GetAvx2Kernels()) return k;
      return GetSse2Kernels();
    case SimdLevel::kSse2:
      return GetSse2Kernels();
    default:
      return nullptr;
  }
}
