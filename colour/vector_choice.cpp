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
  // 256-bit registers saved on a switch?). Its table is filled by a
  // constructor; filling it here as well makes the answer right even for a
  // caller that runs before the constructors of its module.
  static const VectorWidth widest = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? VectorWidth::k256 : VectorWidth::k128;
  }();
  return widest;
}

VectorWidth ConversionVectors() {
  return VectorWidth(Setting().load(std::memory_order_relaxed));
}

void SetConversionVectors(VectorWidth width) {
  if (int(width) <= int(WidestVectors())) Setting().store(int(width), std::memory_order_relaxed);
}
