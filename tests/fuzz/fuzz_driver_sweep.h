#pragma once
// A randomized sweep over DriverProc: mostly the messages the system really
// sends, with null, truncated, absurd and valid arguments, on unconnected
// instances, on connected ones and on driver id 0. Every buffer handed over
// ends at an inaccessible page and is checked after each call.
//
// The format messages are judged against each other, not against a copy of
// the codec's rules: QUERY accepts exactly what BEGIN accepts, and
// ICM_DECOMPRESS writes nothing into a pair of formats BEGIN refuses, and into
// one it accepts the frame or black over exactly the size the colour
// library's table gives that format, and nothing past it.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstdint>
#include <vector>

#include "fuzz_fenced_buffer.h"
#include "fuzz_random.h"
#include "output_format.h"
#include "test_frames.h"

class DriverSweep {
 public:
  // `unconnected`, `connected`: instances opened before and while a run serves
  // `served`, a project of kRegionWidth x kRegionHeight and kServedFrames
  // frames. The sweep may close connected ones and open new ones; closeAll()
  // ends them all.
  DriverSweep(DRIVERPROC proc, uint32_t seed, std::vector<DWORD_PTR> unconnected,
              std::vector<DWORD_PTR> connected, const TestProject &served);
  ~DriverSweep();

  // Runs `iterations` calls; stops early after a number of failures.
  void run(int iterations);
  void closeAll();
  int fetchesAnswered() const { return fetchesAnswered_; }
  // Frames delivered and checked in one format of the colour library's table.
  int framesIn(FormatId format) const { return framesByFormat_[size_t(format)]; }

 private:
  static constexpr size_t kMaxInputBytes = 64;
  static constexpr size_t kMaxOutputBytes = 16384;
  struct DecompressCase;
  void decompress();
  DecompressCase drawDecompress();
  void checkDecompressArguments(const DecompressCase &c, LRESULT result);
  void checkDecompressOutput(const DecompressCase &c, LRESULT result);
  void checkPassThrough(const DecompressCase &c, LRESULT result);
  void checkImage(const DecompressCase &c, LRESULT result);
  void negotiate();
  bool someOutputAccepted(DWORD_PTR id, const FuzzFormat &in);
  void getFormat();
  void getInfo();
  void open();
  void close();
  void driverMessage();
  void stateMessage();
  void otherMessage();

  DWORD_PTR pickInstance(bool *connected);
  LRESULT send(DWORD_PTR id, UINT message, LPARAM lParam1, LPARAM lParam2);
  void describe(const char *format, ...);
  void fail(const char *what);

  DRIVERPROC proc_;
  uint32_t seed_;
  TestProject served_;
  FuzzRandom random_;
  std::vector<DWORD_PTR> unconnected_, connected_;
  FencedBuffer record_, inFormat_, outFormat_, inData_, outData_, info_, open_, state_;
  char case_[900] = "";
  int iteration_ = 0;
  int failures_ = 0;
  int fetchesAnswered_ = 0;
  int framesByFormat_[size_t(FormatId::kCount)] = {};
};
