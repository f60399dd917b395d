/*
 * Drives the client path as Video for Windows applications take it. OpenVfwClient opens the codec
 * for decompression and the reference AVI's video stream for frame reading, and it must precede
 * the batches. Each batch times one call per frame, adds the imported calls counted around it to a
 * RoleReport, and checks that the returned image carries the frame index it asked for.
 * CloseVfwClient takes the closing private-bytes reading and releases the objects in reverse order
 * of opening.
 */
#include "vfw_path.h"

#include "call_counts.h"
#include "clock.h"
#include "exchange_objects.h"
#include "frame_formats.h"
#include "frame_image.h"

namespace {

// Adds one frame's counts and one frame, so the totals divided by frames give calls per frame.
void AddCalls(RoleReport *report, const CallCounts &calls) {
  for (int kind = 0; kind < kCallKinds; ++kind) {
    report->perFrameCalls.calls[kind] += calls.calls[kind];
    report->perFrameCalls.platform[kind] += calls.platform[kind];
  }
  ++report->frames;
}

// The first bytes of a demo image hold the index of the frame it shows.
bool ShowsFrame(const uint8_t *image, int32_t width, int32_t frame) {
  // At 3 bytes a pixel, a row under 4 bytes (widths 0 and 1) cannot hold the token, so such images
  // pass.
  return width * 3 < 4 || ReadFrameToken(image) == frame;
}

}  // namespace

void CountPlatformCalls() {
  // The static flag routes the modules' imports only once per process.
  static bool routed;
  if (routed) return;
  routed = true;
  for (const char *name : {"avifil32.dll", "msvfw32.dll", "winmm.dll"})
    CountCallsOf(GetModuleHandleA(name), kPlatform);
}

bool OpenVfwClient(VfwClient *client, const char *aviPath, int32_t width, int32_t height,
                   int32_t frames) {
  client->width = width;
  client->height = height;
  client->frames = frames;
  client->input = TokenFormat(width, height);
  // The compressed input is only the 4-byte frame token.
  client->input.biSizeImage = 4;
  client->output = FrameImageFormat(width, height);
  client->image.assign(client->output.biSizeImage, 0);

  client->codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
  // An early return leaves whatever opened so far for CloseVfwClient to release.
  if (!client->codec ||
      ICDecompressBegin(client->codec, &client->input, &client->output) != ICERR_OK)
    return false;
  if (AVIFileOpenA(&client->file, aviPath, OF_READ | OF_SHARE_DENY_NONE, nullptr) != AVIERR_OK ||
      AVIFileGetStream(client->file, &client->stream, streamtypeVIDEO, 0) != AVIERR_OK)
    return false;
  BITMAPINFOHEADER wanted = client->output;
  client->getFrame = AVIStreamGetFrameOpen(client->stream, &wanted);
  // The codec driver is now loaded: count its calls as ours.
  CountCallsOf(GetModuleHandleA("Zelvanoor.vcm"));
  CountPlatformCalls();
  return client->getFrame != nullptr;
}

void DecompressBatch(VfwClient *client, int frames, std::vector<double> *samples) {
  for (int i = 0; i < frames; ++i) {
    // In order, the counter wraps at the run's frame count. Random mode still advances the
    // counter, but replaces the token with one drawn from the seed's bits above the lowest 8,
    // modulo the frame count.
    int32_t token = client->nextDecompress++ % client->frames;
    if (client->random) {
      client->seed = client->seed * 1103515245u + 12345u;
      token = int32_t((client->seed >> 8) % uint32_t(client->frames));
    }
    // The counts are differenced around the call, so each frame carries only what happened in
    // between.
    const CallCounts before = CurrentCallCounts();
    const double start = NowSeconds();
    const DWORD result =
        ICDecompress(client->codec, 0, &client->input, const_cast<int32_t *>(&token),
                     &client->output, client->image.data());
    samples->push_back(NowSeconds() - start);
    const CallCounts calls = Difference(CurrentCallCounts(), before);
    AddCalls(&client->decompress, calls);
    RoleReport &report = client->decompress;
    // When the count reaches watchFrom, the early private-bytes reading is taken, and allocations
    // count only for later frames. A watchFrom of 0 turns the watch off.
    if (client->watchFrom && report.frames == client->watchFrom)
      report.privateBytesEarly = PrivateBytes();
    if (client->watchFrom && report.frames > client->watchFrom)
      report.allocationsInWatch += calls.calls[kCallAllocation];
    // One bad result or wrong image clears the flag for the rest of the run.
    if (result != ICERR_OK || !ShowsFrame(client->image.data(), client->width, token))
      client->decompressOk = false;
  }
}

void GetFrameBatch(VfwClient *client, int frames, std::vector<double> *samples) {
  for (int i = 0; i < frames; ++i) {
    // AVIStreamGetFrame always walks the positions in order, wrapping at the frame count.
    const int32_t position = client->nextGetFrame++ % client->frames;
    const CallCounts before = CurrentCallCounts();
    const double start = NowSeconds();
    const auto *packed =
        static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(client->getFrame, position));
    samples->push_back(NowSeconds() - start);
    AddCalls(&client->getFrameReport, Difference(CurrentCallCounts(), before));
    // In the packed image returned, the pixels follow the header and its biClrUsed color-table
    // entries.
    if (!packed || !ShowsFrame(reinterpret_cast<const uint8_t *>(packed) + packed->biSize +
                                   packed->biClrUsed * sizeof(RGBQUAD),
                               client->width, position))
      client->getFrameOk = false;
  }
}

void CloseVfwClient(VfwClient *client) {
  // The late reading is taken only if the watch took an early one.
  if (client->decompress.privateBytesEarly) client->decompress.privateBytesLate = PrivateBytes();
  if (client->getFrame) AVIStreamGetFrameClose(client->getFrame);
  if (client->stream) AVIStreamRelease(client->stream);
  if (client->file) AVIFileRelease(client->file);
  if (client->codec) {
    ICDecompressEnd(client->codec);
    ICClose(client->codec);
  }
  // Nulled so a second close does nothing.
  client->getFrame = nullptr;
  client->stream = nullptr;
  client->file = nullptr;
  client->codec = nullptr;
}
