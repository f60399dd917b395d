#include "vector_choice.h"

#include <atomic>

namespace {

// The processor's answer, asked once; the setting starts there.
std::atomic<int> &Setting() {
  static std::atomic<int> setting{int(WidestVectors())};
  return setting;
}

}  // namespace

VectorWidth WidestVectors() {
  // GCC's check asks the processor (CPUID) and the system (XGETBV: are the
  // 256-bit registers saved on a switch?).
  static const VectorWidth widest =
      __builtin_cpu_supports("avx2") ? VectorWidth::k256 : VectorWidth::k128;
  return widest;
}

VectorWidth ConversionVectors() {
  return VectorWidth(Setting().load(std::memory_order_relaxed));
}

void SetConversionVectors(VectorWidth width) {
  if (int(width) <= int(WidestVectors())) Setting().store(int(width), std::memory_order_relaxed);
}
