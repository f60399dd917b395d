#pragma once
// The reference AVI's video stream and its format, as an application opens it
// through AVIFile.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The format is kept whole, with whatever follows its BITMAPINFOHEADER (the
// record naming the run that wrote the file), as AVIFile hands it to the codec.
struct ReferenceVideo {
  PAVISTREAM stream = nullptr;
  std::vector<uint8_t> formatBytes;
  explicit ReferenceVideo(const std::string &path) {
    AVIFileInit();
    if (AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) != 0)
      return;
    LONG size = 0;
    AVIStreamReadFormat(stream, 0, nullptr, &size);
    formatBytes.assign(size_t(std::max<LONG>(size, sizeof(BITMAPINFOHEADER))), 0);
    AVIStreamReadFormat(stream, 0, formatBytes.data(), &size);
  }
  ~ReferenceVideo() {
    if (stream) AVIStreamRelease(stream);
    AVIFileExit();
  }
  ReferenceVideo(const ReferenceVideo &) = delete;
  ReferenceVideo &operator=(const ReferenceVideo &) = delete;
  const BITMAPINFOHEADER &format() const {
    return *reinterpret_cast<const BITMAPINFOHEADER *>(formatBytes.data());
  }
  // A copy of the whole format, for calls that take it writable.
  std::vector<uint8_t> formatCopy() const { return formatBytes; }
  // The compressed chunk of a frame: its token.
  int32_t token(int32_t frame) const {
    int32_t value = -1;
    AVIStreamRead(stream, frame, 1, &value, sizeof value, nullptr, nullptr);
    return value;
  }
};
