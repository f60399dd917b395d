/*
 * Implements a scripted test host whose static callbacks, installed into its own copy of the
 * project by the constructor, reach the host through one file-level pointer, so they always act on
 * the most recently constructed host. Destroying any host clears that pointer. FetchAudio renders
 * the demo tone into one reused buffer and records each real delivery, unless the script makes
 * that slice short, null or of an overridden count. AbortRequested advances the frame counter that
 * those script entries are keyed on. ExpectedAudio renders the recorded deliveries again, each at
 * its start position, to give the bytes a reader should find.
 */
#include "writer_host.h"

#include <cstdio>
#include <cstring>

#include "demo_project.h"

namespace {
WriterHost *current;
const uint32_t kSampleRate = 48000;
const int kChannels = 2;

// The channels of the host's 16-bit audio, as the writer reads them.
int ChannelsOf(const OutputInfo &info) {
  // Only the low 16 bits count as channels, so DemoOutput's value of 2 gives 2 channels.
  return int(info.audioChannels & 0xFFFF);
}
}  // namespace

HostScript ShortAt(int32_t frame, int32_t by) {
  HostScript script;
  script.shortFrame = frame;
  script.shortBy = by;
  return script;
}

HostScript AbortAt(int32_t frame, int32_t value) {
  HostScript script;
  script.abortAtFrame = frame;
  script.abortValue = value;
  return script;
}

HostScript NullAt(int32_t frame) {
  HostScript script;
  script.nullFrame = frame;
  return script;
}

HostScript Delivering(int32_t count) {
  HostScript script;
  script.deliveredOverride = count;
  return script;
}

OutputInfo DemoOutput(int32_t flags, int32_t frameCount, int32_t audioSampleCount,
                      const char *outputPath) {
  OutputInfo info = {};
  info.flags = flags;
  info.width = 64;
  info.height = 48;
  // 30000/1001 gives about 29.97 frames per second.
  info.rate = 30000;
  info.scale = 1001;
  info.frameCount = frameCount;
  info.audioSampleRate = kSampleRate;
  info.audioChannels = kChannels;
  info.audioSampleCount = audioSampleCount;
  // There are 2 bytes per 16-bit sample for each channel, so one sample frame takes 4 bytes with 2
  // channels.
  info.audioBlockSize = 2 * kChannels;
  info.outputPath = outputPath;
  return info;
}

WriterHost::WriterHost(const OutputInfo &project, const HostScript &script,
                       std::vector<std::string> *log)
    : info_(project), script_(script), log_(log) {
  // The writer, handed info(), calls back through these pointers rather than through the project
  // the caller passed in.
  info_.fetchAudio = FetchAudio;
  info_.abortRequested = AbortRequested;
  info_.reportProgress = ReportProgress;
  info_.fetchVideo = FetchVideo;
  current = this;
}

WriterHost::~WriterHost() {
  current = nullptr;
}

void *__cdecl WriterHost::FetchAudio(int32_t start, int32_t length, int32_t *delivered) {
  WriterHost &host = *current;
  ++host.fetchAudioCalls_;
  if (host.log_)
    host.log_->push_back("fetchAudio(" + std::to_string(start) + ", " + std::to_string(length) +
                         ")");
  int32_t count = length;
  // frame_ starts at -1 and counts abortRequested calls, so fetches before the first abort call
  // belong to frame -1. With length 534 and shortBy 100, 434 are delivered; with shortBy 1000,
  // none are.
  if (host.frame_ == host.script_.shortFrame)
    count = length > host.script_.shortBy ? length - host.script_.shortBy : 0;
  // This is applied after the short rule, so an override wins over it.
  if (host.script_.deliveredOverride) count = host.script_.deliveredOverride;
  *delivered = count;
  // *delivered is already set, so the writer sees a count that comes with a null buffer.
  if (host.frame_ == host.script_.nullFrame) return nullptr;
  static int16_t notToBeRead[1];
  const int channels = ChannelsOf(host.info_);
  // Counts of zero or less, or more than 16,777,216 samples, get a static dummy that is not
  // recorded, so ExpectedAudio leaves them out. For example, Delivering(0x20000000) with 2
  // channels asks for 0x40000000 samples.
  if (count <= 0 || int64_t(count) * channels > 1 << 24)
    return notToBeRead;  // counts the writer must refuse or skip
  // The same vector is reused, so each fetch overwrites the samples of the slice before it.
  host.buffer_.assign(size_t(count) * channels, 0);
  RenderDemoAudio(start, count, channels, host.info_.audioSampleRate, host.buffer_.data());
  host.deliveries_.push_back({start, count, host.buffer_.data()});
  return host.buffer_.data();
}

int32_t __cdecl WriterHost::AbortRequested() {
  WriterHost &host = *current;
  ++host.abortCalls_;
  // The frame advances before the comparison. With AbortAt(4), the first four calls (frames 0 to
  // 3) answer 0 and the fifth answers abortValue.
  ++host.frame_;
  if (host.log_) host.log_->push_back("abortRequested()");
  return host.script_.abortAtFrame >= 0 && host.frame_ >= host.script_.abortAtFrame
             ? host.script_.abortValue
             : 0;
}

void __cdecl WriterHost::ReportProgress(int32_t position, int32_t total) {
  WriterHost &host = *current;
  ++host.progressCalls_;
  if (host.log_)
    host.log_->push_back("reportProgress(" + std::to_string(position) + ", " +
                         std::to_string(total) + ")");
}

void *__cdecl WriterHost::FetchVideo(int32_t frame) {
  if (current->log_) current->log_->push_back("fetchVideo(" + std::to_string(frame) + ")");
  // Video is never rendered, and calls to it are not counted.
  return nullptr;
}

std::vector<uint8_t> WriterHost::ExpectedAudio() const {
  std::vector<uint8_t> audio;
  const size_t block = info_.audioBlockSize;
  for (const Delivery &d : deliveries_) {
    std::vector<int16_t> pcm(size_t(d.count) * ChannelsOf(info_));
    RenderDemoAudio(d.start, d.count, ChannelsOf(info_), info_.audioSampleRate, pcm.data());
    // For example, start 534 with 4-byte blocks begins at byte 2136.
    const size_t at = size_t(d.start) * block;
    // resize also truncates when an earlier slice reached past this start, so the later slice's
    // bytes win.
    audio.resize(at, 0);  // silence up to the slice (or cut back where slices overlap)
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(pcm.data());
    audio.insert(audio.end(), bytes, bytes + size_t(d.count) * block);
  }
  return audio;
}
