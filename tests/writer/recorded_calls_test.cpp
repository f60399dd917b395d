// The writer's calls, their order and their arguments, recorded through a
// stand-in for AVIFile that shares one log with the host's callbacks.
#include <windows.h>

#include <gtest/gtest.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include "avifile_size.h"
#include "demo_project.h"
#include "recording_avifile.h"
#include "reference_avi_writer.h"
#include "writer_host.h"

namespace {

// The output path every project here is given; it reappears verbatim in the expected open, probe
// and mend lines, because the recorder turns the wide path back into UTF-8 text.
const char kPath[] = "C:\\out\\ref.avi";
// The log line the recorder makes for the writer's warning box: only the first line of the box's
// text, wrapped as a MessageBox entry.
const char kFailureBox[] = "MessageBox(AVIファイルの作成に失敗しました。)";

// The expected descriptions below are spelled out field by field, so their pieces must add up to
// this size; videoInfo and audioInfo each come to 140 bytes.
static_assert(sizeof(AVISTREAMINFOA) == 140, "the ANSI stream description");

// Zero bytes as Hex writes them, two hex digits per byte: Zeros(4) is eight '0' characters.
std::string Zeros(size_t bytes) {
  return std::string(bytes * 2, '0');
}

// Hex of the demo tone, as the host delivers it.
std::string DemoAudioHex(int32_t start, int32_t count) {
  std::vector<int16_t> pcm(size_t(count) * 2);
  RenderDemoAudio(start, count, 2, 48000, pcm.data());
  // pcm.size() * 2 turns int16 values into bytes: 3 stereo sample frames are 6 values and 12
  // bytes, the count * 4 that AudioWrite states.
  return Hex(pcm.data(), pcm.size() * 2);
}

// The expected line for one frame's video chunk: one sample at position frame, whose 4-byte
// payload is the frame number itself in memory order, with no label because it is not the host's
// buffer.
std::string VideoWrite(int32_t frame) {
  const std::string token = Hex(&frame, 4);
  return "AVIStreamWrite(stream1, " + std::to_string(frame) + ", 1, " + token +
         ", 4, 0x10, null, null)";
}

// The expected line for one audio slice on the named stream: the payload carries the host label
// because it must be the very pointer the host last handed out, and the byte count is count times
// the 4-byte block.
std::string AudioWrite(const char *stream, int32_t start, int32_t count) {
  return std::string("AVIStreamWrite(") + stream + ", " + std::to_string(start) + ", " +
         std::to_string(count) + ", host:" + DemoAudioHex(start, count) + ", " +
         std::to_string(count * 4) + ", 0x10, null, null)";
}

// 3 frames of 64 x 48 at 30000/1001 with 10 sample frames of 48 kHz stereo:
// slices of 3, 3 and 4; the host delivers the second one a sample frame short.
TEST(RecordedCalls, BothStreamsWithUnevenSlicesAndAShortDelivery) {
  // The host's callbacks and the recording AVIFile push into this one log, so the order between
  // them is checked too.
  std::vector<std::string> log;
  OutputInfo project = DemoOutput(kOutputHasVideo | kOutputHasAudio, 3, 10, kPath);
  // ShortAt(1, 1) makes the second slice arrive one sample frame short: fetchAudio(3, 3) yields 2,
  // so 2 sample frames are written at 3, and the third slice still starts at 6.
  WriterHost host(project, ShortAt(1, 1), &log);
  RecordingOptions options;
  // A write buffer is labelled only when it equals the pointer the host last delivered, so an
  // audio line matching AudioWrite shows the writer handed on the host's buffer itself.
  options.labelBuffer = [&host](const void *buffer) {
    return buffer == host.lastBuffer() ? "host" : "";
  };
  // From here until avifile leaves scope, the writer's AVIFile calls land in the recorder.
  RecordingAviFile avifile(&log, options);

  ASSERT_EQ(WriteReferenceAvi(host.info()), 1);

  // The video stream's description in AVISTREAMINFOA order, each integer as little-endian hex and
  // Zeros covering fields that must be zero; the pieces sum to 4+4+12+4+4+24+8+4+4+72 = 140 bytes.
  const std::string videoInfo = std::string("76696473") + "5a564e52" + Zeros(4 + 4 + 2 + 2) +
                                "e9030000" + "30750000" + Zeros(6 * 4) + Zeros(8) + "40000000" +
                                "30000000" + Zeros(4 + 4 + 64);
  // A 40-byte BITMAPINFOHEADER, the size the matching SetFormat line states: 4+4+4+2+2+4+20.
  const std::string videoFormat = std::string("28000000") + "40000000" + "30000000" + "0100" +
                                  "1800" + "5a564e52" + Zeros(5 * 4);
  // The audio stream's description, also 140 bytes: 4+16+4+4+20+4+88.
  const std::string audioInfo = std::string("61756473") + Zeros(4 + 4 + 4 + 2 + 2) + "04000000" +
                                "00ee0200" + Zeros(5 * 4) + "04000000" + Zeros(16 + 4 + 4 + 64);
  // An 18-byte WAVEFORMATEX whose trailing extra-size field is zero: 2+2+4+4+2+2+2.
  const std::string audioFormat =
      std::string("0100") + "0200" + "80bb0000" + "00ee0200" + "0400" + "1000" + "0000";
  // Per frame the writer checks for an abort, reports progress, writes the video token, then
  // fetches and writes that frame's slice; the starts 0, 3, 6 and counts 3, 3, 4 are floor(i * 10
  // / 3) and their differences. Both streams are released before the file, and AVIFileExit comes
  // last.
  const std::vector<std::string> expected = {
      "AVIFileInit()",
      "AVIFileOpenW(&, C:\\out\\ref.avi, 0x1001, null)",
      "AVIFileCreateStreamA(file, &, " + videoInfo + ")",
      "AVIStreamSetFormat(stream1, 0, " + videoFormat + ", 40)",
      "AVIFileCreateStreamA(file, &, " + audioInfo + ")",
      "AVIStreamSetFormat(stream2, 0, " + audioFormat + ", 18)",
      "abortRequested()",
      "reportProgress(0, 3)",
      VideoWrite(0),
      "fetchAudio(0, 3)",
      AudioWrite("stream2", 0, 3),
      "abortRequested()",
      "reportProgress(1, 3)",
      VideoWrite(1),
      "fetchAudio(3, 3)",
      AudioWrite("stream2", 3, 2),
      "abortRequested()",
      "reportProgress(2, 3)",
      VideoWrite(2),
      "fetchAudio(6, 4)",
      AudioWrite("stream2", 6, 4),
      "AVIStreamRelease(stream1)",
      "AVIStreamRelease(stream2)",
      "AVIFileRelease(file)",
      "AVIFileExit()",
  };
  EXPECT_EQ(log, expected);
}

// The log with descriptions, formats and payloads left out.
std::vector<std::string> Outline(const std::vector<std::string> &log) {
  // Lets the table state only order and counts: open, create and format lines shrink to their
  // names, writes keep stream, start, samples and bytes, and every other line stays whole.
  std::vector<std::string> outline;
  for (const std::string &line : log) {
    // Everything before the first parenthesis is the call's name.
    const std::string name = line.substr(0, line.find('('));
    if (name == "AVIFileOpenW" || name == "AVIFileCreateStreamA" || name == "AVIStreamSetFormat") {
      outline.push_back(name);
    } else if (name == "AVIStreamWrite") {
      // Stream, start, samples and bytes.
      std::vector<std::string> args;
      // Takes the first five ', '-separated arguments: stream, start, samples, payload and bytes;
      // a payload is hex, a size in parentheses or null, none of which holds ', '.
      size_t at = line.find('(') + 1;
      for (int i = 0; i < 5; ++i) {
        const size_t comma = line.find(", ", at);
        args.push_back(line.substr(at, comma - at));
        at = comma + 2;
      }
      // args[3], the payload, is dropped along with the flags and pointers:
      // AVIStreamWrite(stream1, 0, 1, 4) is frame 0's 4-byte token.
      outline.push_back(name + "(" + args[0] + ", " + args[1] + ", " + args[2] + ", " + args[4] +
                        ")");
    } else {
      outline.push_back(line);
    }
  }
  return outline;
}

// One table row: project and script feed WriterHost, options feed the recorder, and result and
// calls are what WriteReferenceAvi must return and what the outlined log must be.
struct OutlineCase {
  const char *name;
  OutputInfo project;
  HostScript script;
  RecordingOptions options;
  int32_t result;
  std::vector<std::string> calls;
};

// Every row writes to kPath; flags choose which streams exist.
OutputInfo Project(int32_t flags, int32_t frameCount, int32_t audioSampleCount) {
  return DemoOutput(flags, frameCount, audioSampleCount, kPath);
}

// Changes only the sample rate, leaving frames and audio length as DemoOutput made them.
OutputInfo WithSampleRate(OutputInfo project, uint32_t audioSampleRate) {
  project.audioSampleRate = audioSampleRate;
  return project;
}

// Makes the recorder return result to the occurrence-th call of that name; occurrences count
// across both streams, so AVIStreamWrite 3 is frame 1's video chunk after frame 0's video and
// audio.
RecordingOptions Refuse(const char *call, int occurrence, HRESULT result = E_FAIL) {
  RecordingOptions options;
  options.failCall = call;
  options.failOccurrence = occurrence;
  options.failResult = result;
  return options;
}

// Makes the recorder accept an audio write only at a start equal to the stream's count of written
// chunks, resolving start -1 to that count.
RecordingOptions WineLike() {
  RecordingOptions options;
  options.audioLengthInChunks = true;
  return options;
}

// The chunk rule together with a scripted refusal, for the mend and append failures.
RecordingOptions WineLikeRefusing(const char *call, int occurrence) {
  RecordingOptions options = Refuse(call, occurrence);
  options.audioLengthInChunks = true;
  return options;
}

// The expected mend after closing: 10 is the project's whole audio length in sample frames.
const char kMendTen[] = "MendAudioLength(C:\\out\\ref.avi, 10)";

// A project with 1600 sample frames (6400 bytes) of audio per frame: each
// frame adds a token chunk and an audio chunk to the file, each with its
// 8-byte header and its 16-byte index entry.
constexpr int64_t kFrameFileBytes = (8 + 4 + 16) + (8 + 6400 + 16);
// Each frame costs 28 + 6424 = 6452 bytes, so this is how many whole frames fit in what the AVI
// 1.0 limit leaves after the fixed overhead; rows sit at this count and one past it.
constexpr int32_t kFramesThatFit = int32_t((kAviFileLimit - kAviFileOverhead) / kFrameFileBytes);

const int32_t kBoth = kOutputHasVideo | kOutputHasAudio;
const HostScript kPlain;
const RecordingOptions kPlatform;
// WriteReferenceAvi returns 1 for a written file and 0 for the failures and aborts these rows
// expect.
const int32_t kWritten = 1;
const int32_t kFailed = 0;

// Each row runs the writer against one host script and one recorder setup and compares the
// outlined log. In the chunk-counting rows a write at 3 meets 1 written chunk and is refused, so
// the slice is appended with start -1; when a slice arrives short, the gap to the next start is
// appended as silence, e.g. 3 + 2 = 5 written before a slice at 6 gives a 1-sample-frame, 4-byte
// fill.
TEST(RecordedCalls, EdgeCasesAndFailures) {
  // Set-up with both streams as Outline leaves it: AVIFileInit stays whole, the others shrink to
  // their names.
  const std::string setUp[] = {"AVIFileInit()",      "AVIFileOpenW",         "AVIFileCreateStreamA",
                               "AVIStreamSetFormat", "AVIFileCreateStreamA", "AVIStreamSetFormat"};
  const std::vector<std::string> both(std::begin(setUp), std::end(setUp));
  // Concatenates two expected sequences; head is taken by value and extended.
  auto with = [](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Video stream first, then audio, then the file and the library.
  const std::vector<std::string> closeBoth = {"AVIStreamRelease(stream1)",
                                              "AVIStreamRelease(stream2)", "AVIFileRelease(file)",
                                              "AVIFileExit()"};
  // Frame 0 of the 3-frame, 10-sample project: a 4-byte token, then a 3-sample-frame, 12-byte
  // slice.
  const std::vector<std::string> frame0 = {"abortRequested()", "reportProgress(0, 3)",
                                           "AVIStreamWrite(stream1, 0, 1, 4)", "fetchAudio(0, 3)",
                                           "AVIStreamWrite(stream2, 0, 3, 12)"};
  // Frame 1 up to its audio fetch, where several failure rows part ways.
  const std::vector<std::string> frame1Head = {"abortRequested()", "reportProgress(1, 3)",
                                               "AVIStreamWrite(stream1, 1, 1, 4)",
                                               "fetchAudio(3, 3)"};
  // With 2 sample frames over 5 frames the starts floor(i * 2 / 5) are 0, 0, 0, 1, 1, 2, so only
  // frames 2 and 4 fetch one sample frame. 0x20000000 sample frames of 4 bytes make 2^31 bytes,
  // past a LONG; 300000000 make 1200000000 bytes, and a second slice as large would pass 2 GiB. A
  // sample rate of 0x40000000 times 4 bytes is 2^32, past a DWORD.
  const OutlineCase cases[] = {
      {"frame count 0: streams and formats, no callback", Project(kBoth, 0, 10), kPlain, kPlatform,
       kWritten, with(both, closeBoth)},
      {"negative frame count", Project(kBoth, -4, 10), kPlain, kPlatform, kWritten,
       with(both, closeBoth)},
      {"flags 0: no stream, one abort test and one report per frame",
       Project(0, 2, 10),
       kPlain,
       kPlatform,
       kWritten,
       {"AVIFileInit()", "AVIFileOpenW", "abortRequested()", "reportProgress(0, 2)",
        "abortRequested()", "reportProgress(1, 2)", "AVIFileRelease(file)", "AVIFileExit()"}},
      {"only audio, 2 sample frames over 5 frames",
       Project(kOutputHasAudio, 5, 2),
       kPlain,
       kPlatform,
       kWritten,
       {"AVIFileInit()",
        "AVIFileOpenW",
        "AVIFileCreateStreamA",
        "AVIStreamSetFormat",
        "abortRequested()",
        "reportProgress(0, 5)",
        "abortRequested()",
        "reportProgress(1, 5)",
        "abortRequested()",
        "reportProgress(2, 5)",
        "fetchAudio(0, 1)",
        "AVIStreamWrite(stream1, 0, 1, 4)",
        "abortRequested()",
        "reportProgress(3, 5)",
        "abortRequested()",
        "reportProgress(4, 5)",
        "fetchAudio(1, 1)",
        "AVIStreamWrite(stream1, 1, 1, 4)",
        "AVIStreamRelease(stream1)",
        "AVIFileRelease(file)",
        "AVIFileExit()"}},
      {"audio sample count 0: fetchAudio never called", Project(kBoth, 2, 0), kPlain, kPlatform,
       kWritten,
       with(with(both,
                 {"abortRequested()", "reportProgress(0, 2)", "AVIStreamWrite(stream1, 0, 1, 4)",
                  "abortRequested()", "reportProgress(1, 2)", "AVIStreamWrite(stream1, 1, 1, 4)"}),
            closeBoth)},
      {"nothing delivered: slice skipped, the next one at its own start", Project(kBoth, 3, 10),
       ShortAt(1, 3), kPlatform, kWritten,
       with(with(with(both, frame0), frame1Head),
            with({"abortRequested()", "reportProgress(2, 3)", "AVIStreamWrite(stream1, 2, 1, 4)",
                  "fetchAudio(6, 4)", "AVIStreamWrite(stream2, 6, 4, 16)"},
                 closeBoth))},
      {"abort value 2 at frame 1: closed, no box", Project(kBoth, 3, 10), AbortAt(1, 2), kPlatform,
       kFailed, with(with(both, frame0), with({"abortRequested()"}, closeBoth))},
      {"open refused: the library is released before the path is probed and the box shows",
       Project(kBoth, 3, 10),
       kPlain,
       Refuse("AVIFileOpenW", 1),
       kFailed,
       {"AVIFileInit()", "AVIFileOpenW", "AVIFileExit()", "WhyNotWritable(C:\\out\\ref.avi)",
        kFailureBox}},
      {"video stream refused",
       Project(kBoth, 3, 10),
       kPlain,
       Refuse("AVIFileCreateStreamA", 1),
       kFailed,
       {"AVIFileInit()", "AVIFileOpenW", "AVIFileCreateStreamA", "AVIFileRelease(file)",
        "AVIFileExit()", kFailureBox}},
      {"audio stream refused",
       Project(kBoth, 3, 10),
       kPlain,
       Refuse("AVIFileCreateStreamA", 2),
       kFailed,
       {"AVIFileInit()", "AVIFileOpenW", "AVIFileCreateStreamA", "AVIStreamSetFormat",
        "AVIFileCreateStreamA", "AVIStreamRelease(stream1)", "AVIFileRelease(file)",
        "AVIFileExit()", kFailureBox}},
      {"second video chunk refused", Project(kBoth, 3, 10), kPlain, Refuse("AVIStreamWrite", 3),
       kFailed,
       with(with(both, frame0),
            with({"abortRequested()", "reportProgress(1, 3)", "AVIStreamWrite(stream1, 1, 1, 4)"},
                 with(closeBoth, {kFailureBox})))},
      {"audio slice refused: no retry", Project(kBoth, 3, 10), kPlain, Refuse("AVIStreamWrite", 2),
       kFailed, with(with(both, frame0), with(closeBoth, {kFailureBox}))},
      {"null audio buffer with a count: failed, nothing written", Project(kBoth, 3, 10), NullAt(1),
       kPlatform, kFailed,
       with(with(with(both, frame0), frame1Head), with(closeBoth, {kFailureBox}))},
      {"delivered count times block size beyond 32 bits", Project(kBoth, 3, 10),
       Delivering(0x20000000), kPlatform, kFailed,
       with(with(both, {"abortRequested()", "reportProgress(0, 3)",
                        "AVIStreamWrite(stream1, 0, 1, 4)", "fetchAudio(0, 3)"}),
            with(closeBoth, {kFailureBox}))},
      {"a file that would outgrow 2 GiB: failed before the write", Project(kBoth, 3, 10),
       Delivering(300000000), kPlatform, kFailed,
       with(with(both,
                 {"abortRequested()", "reportProgress(0, 3)", "AVIStreamWrite(stream1, 0, 1, 4)",
                  "fetchAudio(0, 3)", "AVIStreamWrite(stream2, 0, 300000000, 1200000000)",
                  "abortRequested()", "reportProgress(1, 3)", "AVIStreamWrite(stream1, 1, 1, 4)",
                  "fetchAudio(3, 3)"}),
            with(closeBoth, {kFailureBox}))},
      // The long form makes no AVIFile call; its file cannot be made where
      // this one goes.
      {"a project one frame over the AVI 1.0 size limit: no AVIFile call",
       Project(kBoth, kFramesThatFit + 1, (kFramesThatFit + 1) * 1600),
       kPlain,
       kPlatform,
       kFailed,
       {kFailureBox}},
      {"more frames than any form indexes: the box before anything else",
       Project(kBoth, 40000000, 200000000),
       kPlain,
       kPlatform,
       kFailed,
       {kFailureBox}},
      {"a project that just fits the AVI size limit is begun",
       Project(kBoth, kFramesThatFit, kFramesThatFit * 1600), AbortAt(0), kPlatform, kFailed,
       with(both, with({"abortRequested()"}, closeBoth))},
      {"block size times sample rate beyond 32 bits: no audio stream",
       WithSampleRate(Project(kBoth, 3, 10), 0x40000000),
       kPlain,
       kPlatform,
       kFailed,
       {"AVIFileInit()", "AVIFileOpenW", "AVIFileCreateStreamA", "AVIStreamSetFormat",
        "AVIStreamRelease(stream1)", "AVIFileRelease(file)", "AVIFileExit()", kFailureBox}},
      // A platform that counts audio in chunks refuses the write at s(i)
      // after the first chunk: the same slice is appended instead.
      {"chunk-counting platform: uneven slices appended", Project(kBoth, 3, 10), kPlain, WineLike(),
       kWritten,
       with(with(both, frame0),
            with({"abortRequested()", "reportProgress(1, 3)", "AVIStreamWrite(stream1, 1, 1, 4)",
                  "fetchAudio(3, 3)", "AVIStreamWrite(stream2, 3, 3, 12)",
                  "AVIStreamWrite(stream2, -1, 3, 12)", "abortRequested()", "reportProgress(2, 3)",
                  "AVIStreamWrite(stream1, 2, 1, 4)", "fetchAudio(6, 4)",
                  "AVIStreamWrite(stream2, 6, 4, 16)", "AVIStreamWrite(stream2, -1, 4, 16)"},
                 with(closeBoth, {kMendTen})))},
      {"chunk-counting platform: the gap of a short slice is filled with silence",
       Project(kOutputHasAudio, 3, 10),
       ShortAt(1, 1),
       WineLike(),
       kWritten,
       {"AVIFileInit()",
        "AVIFileOpenW",
        "AVIFileCreateStreamA",
        "AVIStreamSetFormat",
        "abortRequested()",
        "reportProgress(0, 3)",
        "fetchAudio(0, 3)",
        "AVIStreamWrite(stream1, 0, 3, 12)",
        "abortRequested()",
        "reportProgress(1, 3)",
        "fetchAudio(3, 3)",
        "AVIStreamWrite(stream1, 3, 2, 8)",
        "AVIStreamWrite(stream1, -1, 2, 8)",
        "abortRequested()",
        "reportProgress(2, 3)",
        "fetchAudio(6, 4)",
        "AVIStreamWrite(stream1, 6, 4, 16)",
        "AVIStreamWrite(stream1, -1, 1, 4)",
        "AVIStreamWrite(stream1, -1, 4, 16)",
        "AVIStreamRelease(stream1)",
        "AVIFileRelease(file)",
        "AVIFileExit()",
        kMendTen}},
      {"chunk-counting platform: an empty first slice, the gap filled from 0",
       Project(kOutputHasAudio, 3, 10),
       ShortAt(0, 3),
       WineLike(),
       kWritten,
       {"AVIFileInit()",
        "AVIFileOpenW",
        "AVIFileCreateStreamA",
        "AVIStreamSetFormat",
        "abortRequested()",
        "reportProgress(0, 3)",
        "fetchAudio(0, 3)",
        "abortRequested()",
        "reportProgress(1, 3)",
        "fetchAudio(3, 3)",
        "AVIStreamWrite(stream1, 3, 3, 12)",
        "AVIStreamWrite(stream1, 0, 3, 12)",
        "AVIStreamWrite(stream1, -1, 3, 12)",
        "abortRequested()",
        "reportProgress(2, 3)",
        "fetchAudio(6, 4)",
        "AVIStreamWrite(stream1, 6, 4, 16)",
        "AVIStreamWrite(stream1, -1, 4, 16)",
        "AVIStreamRelease(stream1)",
        "AVIFileRelease(file)",
        "AVIFileExit()",
        kMendTen}},
      // The mend is made after AVIFile has let go of the file.
      {"chunk-counting platform: a refused mend fails the run after the file is closed",
       Project(kBoth, 3, 10), kPlain, WineLikeRefusing("MendAudioLength", 1), kFailed,
       with(with(both, frame0),
            with({"abortRequested()", "reportProgress(1, 3)", "AVIStreamWrite(stream1, 1, 1, 4)",
                  "fetchAudio(3, 3)", "AVIStreamWrite(stream2, 3, 3, 12)",
                  "AVIStreamWrite(stream2, -1, 3, 12)", "abortRequested()", "reportProgress(2, 3)",
                  "AVIStreamWrite(stream1, 2, 1, 4)", "fetchAudio(6, 4)",
                  "AVIStreamWrite(stream2, 6, 4, 16)", "AVIStreamWrite(stream2, -1, 4, 16)"},
                 with(closeBoth, {kMendTen, kFailureBox})))},
      {"chunk-counting platform: an abort mends the audio written so far, silently",
       Project(kBoth, 3, 10), AbortAt(2), WineLikeRefusing("MendAudioLength", 1), kFailed,
       with(with(both, frame0),
            with({"abortRequested()", "reportProgress(1, 3)", "AVIStreamWrite(stream1, 1, 1, 4)",
                  "fetchAudio(3, 3)", "AVIStreamWrite(stream2, 3, 3, 12)",
                  "AVIStreamWrite(stream2, -1, 3, 12)", "abortRequested()"},
                 with(closeBoth, {"MendAudioLength(C:\\out\\ref.avi, 6)"})))},
      {"chunk-counting platform: a start inside the written audio is a failure",
       Project(kOutputHasAudio, 3, 10),
       Delivering(5),
       WineLike(),
       kFailed,
       {"AVIFileInit()", "AVIFileOpenW", "AVIFileCreateStreamA", "AVIStreamSetFormat",
        "abortRequested()", "reportProgress(0, 3)", "fetchAudio(0, 3)",
        "AVIStreamWrite(stream1, 0, 5, 20)", "abortRequested()", "reportProgress(1, 3)",
        "fetchAudio(3, 3)", "AVIStreamWrite(stream1, 3, 5, 20)", "AVIStreamRelease(stream1)",
        "AVIFileRelease(file)", "AVIFileExit()", kFailureBox}},
  };
  // A fresh log, host and recorder per row, so occurrence and chunk counts start from zero each
  // time.
  for (const OutlineCase &c : cases) {
    // Names the row in any failure reported inside this iteration.
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    WriterHost host(c.project, c.script, &log);
    RecordingAviFile avifile(&log, c.options);
    EXPECT_EQ(WriteReferenceAvi(host.info()), c.result);
    // With an empty first slice, the write at 3 into an empty stream is refused, the silent fill
    // at 0 is accepted as chunk 0, and the slice is appended as chunk 1. Delivering(5) makes the
    // slice at 3 overlap the 5 sample frames already written, and the run fails with no append.
    EXPECT_EQ(Outline(log), c.calls);
  }
}

// The mend applies to the platform's "cannot place it there" answer only: a
// refused append, or any other refusal, ends the run. The audio written
// before still gets its length.
TEST(RecordedCalls, ChunkCountingPlatformRefusingTheAppend) {
  std::vector<std::string> log;
  WriterHost host(DemoOutput(kOutputHasAudio, 3, 10, kPath), kPlain, &log);
  // Write 1 is frame 0's slice at 0 and write 2 the slice at 3 that the chunk rule refuses, so
  // write 3 is the append.
  RecordingAviFile avifile(&log, WineLikeRefusing("AVIStreamWrite", 3));  // the first append
  EXPECT_EQ(WriteReferenceAvi(host.info()), 0);
  // The last 7 lines: the refused write and append, the closing calls, a mend to the 3 sample
  // frames written before, and the box.
  const std::vector<std::string> tail(log.end() - 7, log.end());
  EXPECT_EQ(Outline(tail),
            (std::vector<std::string>{
                "AVIStreamWrite(stream1, 3, 3, 12)", "AVIStreamWrite(stream1, -1, 3, 12)",
                "AVIStreamRelease(stream1)", "AVIFileRelease(file)", "AVIFileExit()",
                "MendAudioLength(C:\\out\\ref.avi, 3)", kFailureBox}));
}

}  // namespace
