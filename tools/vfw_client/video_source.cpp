#include "video_source.h"

#include <cstdio>

std::string FourCCText(DWORD code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = char(code >> (8 * i));
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

bool OpenVideoSource(const wchar_t *path, VideoSource *source, std::string *error) {
  // AVIFile answers a missing file and a file it cannot parse with codes
  // alike; the user is told which in words, the code only beside them.
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = "file not found";
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    *error = "is a folder, not an AVI file";
    return false;
  }
  char text[128];
  HRESULT result = AVIFileOpenW(&source->file, path, OF_READ | OF_SHARE_DENY_NONE, nullptr);
  if (result != AVIERR_OK) {
    // Some AVIFile implementations (Wine's) take the path through the ANSI
    // code page inside, which loses a name in another script; the file's
    // short name is plain ASCII where the file system keeps one.
    wchar_t shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameW(path, shortPath, MAX_PATH);
    if (length > 0 && length < MAX_PATH && lstrcmpW(shortPath, path) != 0)
      result = AVIFileOpenW(&source->file, shortPath, OF_READ | OF_SHARE_DENY_NONE, nullptr);
  }
  if (result != AVIERR_OK) {
    std::snprintf(text, sizeof text, "not an AVI file (AVIFile cannot read it: 0x%08lX)",
                  (unsigned long)result);
    *error = text;
    return false;
  }
  result = AVIFileGetStream(source->file, &source->stream, streamtypeVIDEO, 0);
  if (result != AVIERR_OK) {
    *error = "an AVI file without a video stream";
    return false;
  }
  AVIStreamInfoA(source->stream, &source->info, sizeof source->info);
  const LONG start = AVIStreamStart(source->stream);
  LONG size = 0;
  AVIStreamReadFormat(source->stream, start, nullptr, &size);
  if (size >= LONG(sizeof(BITMAPINFOHEADER))) {
    source->format.assign(size_t(size), 0);
    result = AVIStreamReadFormat(source->stream, start, source->format.data(), &size);
  }
  if (size < LONG(sizeof(BITMAPINFOHEADER)) || result != AVIERR_OK) {
    *error = "its video stream has no bitmap format";
    return false;
  }
  if (source->header()->biCompression != mmioFOURCC('Z', 'V', 'N', 'R')) {
    const DWORD compression = source->header()->biCompression;
    *error = "not a reference AVI: its video is " +
             (compression == BI_RGB ? std::string("uncompressed RGB") : FourCCText(compression)) +
             ", not ZVNR (open the AVI the output wrote)";
    return false;
  }
  return true;
}

void CloseVideoSource(VideoSource *source) {
  if (source->stream) AVIStreamRelease(source->stream);
  if (source->file) AVIFileRelease(source->file);
  source->stream = nullptr;
  source->file = nullptr;
}
