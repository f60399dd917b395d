/*
 * Replaces the AVIFile calls the writer makes through aviFileCalls: constructing RecordingAviFile
 * points every entry at a function here, and destroying it puts the platform's calls back. Each
 * function appends one text line to the shared log, naming handles file, stream1 and stream2 and
 * showing buffers as hex, and most then answer through Answer, which counts calls by name and
 * returns the scripted failure at its occurrence. One Recorder, reached through a file-level
 * pointer, holds the options and the per-stream state, so only one RecordingAviFile may be alive
 * at a time. With audioLengthInChunks set, Write also refuses audio writes whose start is not the
 * stream's count of written chunks.
 */
#include "recording_avifile.h"

#include <cstdio>
#include <map>

#include "avifile_calls.h"
#include "test_support.h"
#include "warning_texts.h"

namespace {

// Per-test state: occurrences counts every call by name, and the stream maps are keyed by the
// handles CreateStream gives out.
struct Recorder {
  std::vector<std::string> *log;
  RecordingOptions options;
  std::map<std::string, int> occurrences;
  std::map<PAVISTREAM, std::string> streamNames;
  std::map<PAVISTREAM, DWORD> sampleSizes;
  std::map<PAVISTREAM, LONG> chunkCounts;
  std::map<PAVISTREAM, LONG> streamStarts;
  char handles[3];  // addresses for the fake file and stream handles
};
Recorder *recorder;

// Logs only whether a pointer argument was passed.
std::string Pointer(const void *p) {
  return p ? "&" : "null";
}

// Two passes: the first asks for the UTF-8 length, the second fills a string of exactly that size.
std::string Utf8(const std::wstring &text) {
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &utf8[0], n, nullptr, nullptr);
  return utf8;
}

// Counts the call and answers the scripted failure at its occurrence.
HRESULT Answer(const std::string &name) {
  // The count rises before the check, so failOccurrence is 1-based and refused calls are counted
  // too.
  const int n = ++recorder->occurrences[name];
  if (name == recorder->options.failCall && n == recorder->options.failOccurrence)
    return recorder->options.failResult;
  return S_OK;
}

std::string StreamName(PAVISTREAM stream) {
  auto found = recorder->streamNames.find(stream);
  return found == recorder->streamNames.end() ? "unknown" : found->second;
}

void WINAPI FileInit() {
  recorder->log->push_back("AVIFileInit()");
}

HRESULT WINAPI FileOpen(PAVIFILE *file, LPCWSTR path, UINT mode, LPCLSID handler) {
  char modeText[16];
  std::snprintf(modeText, sizeof modeText, "0x%X", mode);
  recorder->log->push_back("AVIFileOpenW(" + Pointer(file) + ", " + Utf8(path) + ", " + modeText +
                           ", " + Pointer(handler) + ")");
  const HRESULT result = Answer("AVIFileOpenW");
  // The file handle is set only on success, so a refused open leaves the caller's pointer
  // untouched.
  if (result == S_OK) *file = reinterpret_cast<PAVIFILE>(&recorder->handles[0]);
  return result;
}

HRESULT WINAPI CreateStream(PAVIFILE file, PAVISTREAM *stream, AVISTREAMINFOA *info) {
  const std::string fileName =
      file == reinterpret_cast<PAVIFILE>(&recorder->handles[0]) ? "file" : "unknown";
  recorder->log->push_back("AVIFileCreateStreamA(" + fileName + ", " + Pointer(stream) + ", " +
                           Hex(info, sizeof *info) + ")");
  const HRESULT result = Answer("AVIFileCreateStreamA");
  if (result == S_OK) {
    // Streams are numbered by creation order: the first gets handles[1] and the name stream1, the
    // second handles[2]; a refused create takes no number.
    const size_t index = recorder->streamNames.size() + 1;
    *stream = reinterpret_cast<PAVISTREAM>(&recorder->handles[index]);
    recorder->streamNames[*stream] = "stream" + std::to_string(index);
    // Kept so Write applies the chunk rule only to streams whose description gives a nonzero
    // sample size.
    recorder->sampleSizes[*stream] = info->dwSampleSize;
  }
  return result;
}

HRESULT WINAPI SetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG bytes) {
  recorder->log->push_back("AVIStreamSetFormat(" + StreamName(stream) + ", " +
                           std::to_string(position) + ", " + Hex(format, size_t(bytes)) + ", " +
                           std::to_string(bytes) + ")");
  // SetFormat never goes through Answer, so it cannot be scripted to fail.
  return S_OK;
}

HRESULT WINAPI Write(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bytes,
                     DWORD flags, LONG *samplesWritten, LONG *bytesWritten) {
  std::string data;
  // A label, when there is one, goes before the payload with a colon, as in host followed by the
  // hex.
  if (recorder->options.labelBuffer) data = recorder->options.labelBuffer(buffer);
  if (!data.empty()) data += ":";
  // Payloads up to maxBytesShown bytes appear as hex; larger ones only by their size, or null when
  // no buffer was passed.
  data += size_t(bytes) <= recorder->options.maxBytesShown ? Hex(buffer, size_t(bytes))
          : buffer                                         ? "(" + std::to_string(bytes) + " bytes)"
                                                           : "null";
  char flagText[16];
  std::snprintf(flagText, sizeof flagText, "0x%lX", static_cast<unsigned long>(flags));
  recorder->log->push_back("AVIStreamWrite(" + StreamName(stream) + ", " + std::to_string(start) +
                           ", " + std::to_string(samples) + ", " + data + ", " +
                           std::to_string(bytes) + ", " + flagText + ", " +
                           Pointer(samplesWritten) + ", " + Pointer(bytesWritten) + ")");
  // The scripted answer comes first; the chunk rule applies only to a write it accepted.
  HRESULT result = Answer("AVIStreamWrite");
  LONG &chunks = recorder->chunkCounts[stream];
  if (result == S_OK && recorder->options.audioLengthInChunks && recorder->sampleSizes[stream]) {
    // Wine's order: an append into an empty stream goes to the stream's
    // start, which any write into an empty stream moves first, refused or not.
    LONG &streamStart = recorder->streamStarts[stream];
    // With 1 chunk written, an append resolves to start 1 and is accepted, while a write at 3 is
    // refused with AVIERR_UNSUPPORTED.
    if (start == -1)
      start = chunks == 0 ? streamStart : chunks;
    else if (chunks == 0)
      streamStart = start;
    if (start != chunks) result = AVIERR_UNSUPPORTED;
  }
  // Only accepted writes count as chunks, in either mode.
  if (result == S_OK) ++chunks;
  return result;
}

ULONG WINAPI StreamRelease(PAVISTREAM stream) {
  recorder->log->push_back("AVIStreamRelease(" + StreamName(stream) + ")");
  return 0;
}

ULONG WINAPI FileRelease(PAVIFILE file) {
  recorder->log->push_back(
      std::string("AVIFileRelease(") +
      (file == reinterpret_cast<PAVIFILE>(&recorder->handles[0]) ? "file" : "unknown") + ")");
  return 0;
}

void WINAPI FileExit() {
  recorder->log->push_back("AVIFileExit()");
}

// Logs the length, in sample frames, the writer mends the closed file to, and fails at a scripted
// occurrence.
bool MendAudioLength(const wchar_t *path, uint32_t frames) {
  recorder->log->push_back("MendAudioLength(" + Utf8(path) + ", " + std::to_string(frames) + ")");
  return Answer("MendAudioLength") == S_OK;
}

DWORD WhyNotWritable(const wchar_t *path) {
  recorder->log->push_back("WhyNotWritable(" + Utf8(path) + ")");
  // Every probe answers path not found.
  return ERROR_PATH_NOT_FOUND;
}

// The box's first line, which says what happened; its facts are the
// written file's tests' to see.
void ShowBox(const Warning &warning) {
  // On a text with no line break, find returns npos and substr keeps the whole text.
  const std::wstring text = WarningText(warning, Language::kJapanese, L"");
  recorder->log->push_back("MessageBox(" + Utf8(text.substr(0, text.find(L'\n'))) + ")");
}

}  // namespace

// Two lowercase hex digits per byte in memory order, so integers appear low byte first.
std::string Hex(const void *bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  const unsigned char *p = static_cast<const unsigned char *>(bytes);
  for (size_t i = 0; i < count; ++i) {
    text += digits[p[i] >> 4];
    text += digits[p[i] & 15];
  }
  return text;
}

RecordingAviFile::RecordingAviFile(std::vector<std::string> *log, const RecordingOptions &options) {
  // The last braces value-initialize handles, zeroing all three bytes.
  recorder = new Recorder{log, options, {}, {}, {}, {}, {}, {}};
  aviFileCalls.fileInit = FileInit;
  aviFileCalls.fileOpen = FileOpen;
  aviFileCalls.createStream = CreateStream;
  aviFileCalls.setFormat = SetFormat;
  aviFileCalls.write = Write;
  aviFileCalls.streamRelease = StreamRelease;
  aviFileCalls.fileRelease = FileRelease;
  aviFileCalls.fileExit = FileExit;
  aviFileCalls.mendAudioLength = MendAudioLength;
  aviFileCalls.whyNotWritable = WhyNotWritable;
  aviFileCalls.showWarning = ShowBox;
}

RecordingAviFile::~RecordingAviFile() {
  // The platform's table goes back before the recorder is deleted, so no entry is left pointing at
  // functions that read a deleted recorder.
  aviFileCalls = PlatformAviFileCalls();
  delete recorder;
  recorder = nullptr;
}
