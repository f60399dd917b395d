#pragma once
// The reference AVI's video stream and its format, as an application opens it
// through AVIFile.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstdint>
#include <string>

struct ReferenceVideo {
  PAVISTREAM stream = nullptr;
  BITMAPINFOHEADER format = {};
  explicit ReferenceVideo(const std::string &path) {
    AVIFileInit();
    if (AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) != 0)
      return;
    LONG size = sizeof format;
    AVIStreamReadFormat(stream, 0, &format, &size);
  }
  ~ReferenceVideo() {
    if (stream) AVIStreamRelease(stream);
    AVIFileExit();
  }
  ReferenceVideo(const ReferenceVideo &) = delete;
  ReferenceVideo &operator=(const ReferenceVideo &) = delete;
  // The compressed chunk of a frame: its token.
  int32_t token(int32_t frame) const {
    int32_t value = -1;
    AVIStreamRead(stream, frame, 1, &value, sizeof value, nullptr, nullptr);
    return value;
  }
};
