#pragma once
// Time stamps and medians for the pipe benchmark's timed loops. The
// performance counter is read in user mode, so a time stamp adds no kernel
// call to what it times.
#include <windows.h>

#include <algorithm>
#include <vector>

inline double NowSeconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

inline double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}
