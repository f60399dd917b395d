#include "reference_avi_writer.h"

#include <cstring>
#include <string>

#include "audio_rules.h"
#include "avi_failure.h"
#include "avi_file_plan.h"
#include "avifile_audio.h"
#include "avifile_calls.h"
#include "avifile_formats.h"
#include "avifile_size.h"
#include "disk_space.h"
#include "long_avi_writer.h"
#include "messages.h"

namespace {

// One writing of the reference AVI: the file, its streams and what has gone
// into them so far.
struct AviWriting {
  const OutputInfo *info = nullptr;
  RunIdentity identity;
  // The host's path in its code page, converted the one time: the file is
  // opened and named in the box by this.
  std::wstring path;
  PAVIFILE file = nullptr;
  PAVISTREAM videoStream = nullptr;
  PAVISTREAM audioStream = nullptr;
  AVISTREAMINFOA videoInfo = {};
  AVISTREAMINFOA audioInfo = {};
  // Stream position of the next video chunk and, as its four bytes, that
  // chunk's payload: the frame token.
  int32_t videoChunkCount = 0;
  // End of the audio written so far, in sample frames.
  int64_t audioFramesWritten = 0;
  // The most the file can hold once everything written so far is in it.
  int64_t fileBytes = kAviFileOverhead;
  // The platform counts audio in chunks and stores a wrong audio length, which
  // is mended in the closed file.
  bool audioLengthToMend = false;
  // Why the writing failed, for the box.
  AviReason reason = AviReason::kSystem;
  HRESULT result = S_OK;
  DWORD systemError = 0;
};

// AVIFileOpenW's mode: create the file, or empty an existing one.
constexpr UINT kCreateMode = OF_WRITE | OF_CREATE;

void Release(AviWriting *w) {
  if (w->videoStream) aviFileCalls.streamRelease(w->videoStream);
  if (w->audioStream) aviFileCalls.streamRelease(w->audioStream);
  if (w->file) aviFileCalls.fileRelease(w->file);
  aviFileCalls.fileExit();
  w->videoStream = nullptr;
  w->audioStream = nullptr;
  w->file = nullptr;
}

// Closes the file and then, where the platform stored the audio length in
// chunks, rewrites it as the sample frames written. False only when that
// mend was needed and failed.
bool CloseAndMend(AviWriting *w) {
  Release(w);
  if (!w->audioLengthToMend) return true;
  if (aviFileCalls.mendAudioLength(w->path.c_str(), uint32_t(w->audioFramesWritten))) return true;
  w->result = S_OK;
  w->systemError = GetLastError();
  return false;
}

// Notes why a platform call failed, read at once before anything else can
// overwrite the thread's error; false when it failed.
bool Succeeded(AviWriting *w, HRESULT result) {
  if (result == 0) return true;
  w->systemError = GetLastError();
  w->result = result;
  return false;
}

bool FailedBecause(AviWriting *w, AviReason reason) {
  w->reason = reason;
  return false;
}

// Counts `bytes` more into the file; false when it would outgrow an AVI file.
bool Reserve(AviWriting *w, int64_t bytes) {
  if (w->fileBytes + bytes > aviLimits.avi1FileBytes) return FailedBecause(w, AviReason::kTooLarge);
  w->fileBytes += bytes;
  return true;
}

void ShowFailure(const AviWriting &w) {
  ShowAviFailure(w.path, w.reason, w.result, w.systemError);
}

// The file is closed before the user reads the message. It stays on disk, so
// its audio length is mended as far as it goes; the run has failed anyway.
int32_t Fail(AviWriting *w) {
  const AviWriting why = *w;
  CloseAndMend(w);
  ShowFailure(why);
  return 0;
}

// The file is not open, and AVIFile's answer seldom says why: the system's
// own open of the path does, once AVIFile has let go of everything.
int32_t FailToOpen(AviWriting *w) {
  Release(w);
  w->systemError = aviFileCalls.whyNotWritable(w->path.c_str());
  ShowFailure(*w);
  return 0;
}

bool CreateVideoStream(AviWriting *w) {
  const OutputInfo *info = w->info;
  w->videoInfo = VideoStreamInfo(info->width, info->height, info->rate, info->scale);
  if (!Succeeded(w, aviFileCalls.createStream(w->file, &w->videoStream, &w->videoInfo)))
    return false;
  IdentifiedVideoFormat format = VideoFormatOfRun(info->width, info->height, w->identity);
  aviFileCalls.setFormat(w->videoStream, 0, &format, LONG(format.header.biSize));
  return true;
}

bool CreateAudioStream(AviWriting *w) {
  const OutputInfo *info = w->info;
  // A rate that wraps would describe a different stream than the one written.
  if (!AudioRateFits(info->audioBlockSize, info->audioSampleRate))
    return FailedBecause(w, AviReason::kTooLarge);
  w->audioInfo = AudioStreamInfo(info->audioBlockSize, info->audioSampleRate);
  if (!Succeeded(w, aviFileCalls.createStream(w->file, &w->audioStream, &w->audioInfo)))
    return false;
  WAVEFORMATEX format =
      AudioFormat(info->audioChannels, info->audioBlockSize, info->audioSampleRate);
  aviFileCalls.setFormat(w->audioStream, 0, &format, sizeof format);
  return true;
}

bool WriteVideoChunk(AviWriting *w) {
  if (!Reserve(w, AviChunkCost(sizeof w->videoChunkCount))) return false;
  if (!Succeeded(w,
                 aviFileCalls.write(w->videoStream, w->videoChunkCount, 1, &w->videoChunkCount,
                                    sizeof w->videoChunkCount, AVIIF_KEYFRAME, nullptr, nullptr)))
    return false;
  ++w->videoChunkCount;
  return true;
}

bool WriteAudioOfFrame(AviWriting *w, int32_t frame) {
  const OutputInfo *info = w->info;
  const int32_t first = AudioSliceBound(info->audioSampleCount, frame, info->frameCount);
  const int32_t end = AudioSliceBound(info->audioSampleCount, frame + 1, info->frameCount);
  if (first == end) return true;
  int32_t delivered;
  void *pcm = info->fetchAudio(first, end - first, &delivered);
  if (delivered == 0) return true;
  // A null buffer or a byte count that wraps would write something other
  // than what the host delivered.
  const int32_t bytes = AudioByteCount(delivered, info->audioBlockSize);
  if (pcm == nullptr) return FailedBecause(w, AviReason::kNoAudioData);
  if (bytes < 0) return FailedBecause(w, AviReason::kTooLarge);
  if (!Reserve(w, AudioSliceFileCost(first, bytes, info->audioBlockSize, w->audioFramesWritten)))
    return false;
  return Succeeded(
      w, WriteAudioSlice(w->audioStream, first, delivered, pcm, bytes, info->audioBlockSize,
                         &w->audioFramesWritten, &w->audioLengthToMend));
}

}  // namespace

int32_t WriteReferenceAvi(const OutputInfo *info, const RunIdentity &identity) {
  const bool hasVideo = (info->flags & kOutputHasVideo) != 0;
  const bool hasAudio = (info->flags & kOutputHasAudio) != 0;

  // A project too large for any form, or for the disk, fails before the file
  // is touched, not after minutes of writing, and an earlier file of that
  // name stays as it was.
  AviWriting writing;
  writing.info = info;
  writing.identity = identity;
  writing.path = FromAnsiCodePage(info->outputPath);
  const AviFilePlan plan = PlanReferenceAvi(*info, identity);
  if (plan.form == AviForm::kTooLarge) {
    writing.reason = AviReason::kTooLarge;
    ShowFailure(writing);
    return 0;
  }
  Warning noRoom;
  if (!RoomOnDisk(writing.path, plan.bytes, &noRoom)) {
    aviFileCalls.showWarning(noRoom);
    return 0;
  }
  if (plan.form == AviForm::kOpenDml) return WriteLongReferenceAvi(info, plan.odml, writing.path);
  aviFileCalls.fileInit();
  if (!Succeeded(&writing,
                 aviFileCalls.fileOpen(&writing.file, writing.path.c_str(), kCreateMode, nullptr)))
    return FailToOpen(&writing);
  if (hasVideo && !CreateVideoStream(&writing)) return Fail(&writing);
  if (hasAudio && !CreateAudioStream(&writing)) return Fail(&writing);

  for (int32_t frame = 0; frame < info->frameCount; ++frame) {
    if (info->abortRequested() != 0) {
      // An aborted run shows nothing, not even a failed mend.
      CloseAndMend(&writing);
      return 0;
    }
    info->reportProgress(frame, info->frameCount);
    if (hasVideo && !WriteVideoChunk(&writing)) return Fail(&writing);
    if (hasAudio && !WriteAudioOfFrame(&writing, frame)) return Fail(&writing);
  }
  // A file whose audio length stays wrong is no complete reference AVI.
  if (!CloseAndMend(&writing)) {
    ShowFailure(writing);
    return 0;
  }
  return 1;
}
