#include "reference_avi.h"

#include "file_reader.h"
#include "fourcc.h"
#include "frame_image.h"
#include "little_endian.h"
#include "riff_chunks.h"

namespace {

struct StreamHeader {
  uint32_t type = 0, handler = 0, scale = 0, rate = 0, length = 0;
  std::vector<uint8_t> format;
};

// The state of one walk through the file.
struct Walk {
  FileReader file;
  RiffSource source;
  std::string name;
  std::string *error;
  std::vector<StreamHeader> streams;
  bool headersRead = false;
  int videoStream = -1, audioStream = -1;
  uint32_t declaredFrames = 0;
  ReferenceAvi *avi;

  bool Fail(const std::string &text) {
    *error = name + ": " + text;
    return false;
  }
};

bool ReadFromFile(void *reader, int64_t offset, void *out, size_t bytes) {
  return ReadAt(static_cast<FileReader *>(reader), offset, out, bytes);
}

// Calls visit(chunk) for each chunk between begin and end; false when a
// chunk runs past its container or visit fails.
template <typename Visit>
bool ForEachChunk(Walk *walk, int64_t begin, int64_t end, Visit visit) {
  RiffChunk chunk;
  for (int64_t at = begin; at + 8 <= end; at = chunk.next) {
    if (!ReadRiffChunk(walk->source, at, end, &chunk)) return walk->Fail("cannot be read");
    if (chunk.overruns) return walk->Fail("is damaged or cut short (a chunk runs past its end)");
    if (!visit(chunk)) return false;
  }
  return true;
}

bool ReadPayload(Walk *walk, const RiffChunk &chunk, std::vector<uint8_t> *out) {
  out->resize(chunk.size);
  return ReadAt(&walk->file, chunk.payload, out->data(), chunk.size) ||
         walk->Fail("cannot be read");
}

bool ReadStreamList(Walk *walk, const RiffChunk &list) {
  StreamHeader stream;
  const bool read =
      ForEachChunk(walk, RiffListBegin(list), RiffListEnd(list), [&](const RiffChunk &c) {
        std::vector<uint8_t> bytes;
        if (c.id == kFourCCStrh) {
          if (c.size < 36) return walk->Fail("has a stream header too short to use");
          if (!ReadPayload(walk, c, &bytes)) return false;
          stream.type = ReadLe32(&bytes[0]);
          stream.handler = ReadLe32(&bytes[4]);
          stream.scale = ReadLe32(&bytes[20]);
          stream.rate = ReadLe32(&bytes[24]);
          stream.length = ReadLe32(&bytes[32]);
        } else if (c.id == kFourCCStrf) {
          if (!ReadPayload(walk, c, &stream.format)) return false;
        }
        return true;
      });
  walk->streams.push_back(stream);
  return read;
}

// Picks the token video stream and the first audio stream, and takes the
// video's shape and rate.
bool UseHeaders(Walk *walk) {
  walk->headersRead = true;
  ReferenceAvi &avi = *walk->avi;
  for (size_t i = 0; i < walk->streams.size(); ++i) {
    const StreamHeader &s = walk->streams[i];
    if (s.type == kFourCCVids && walk->videoStream < 0) walk->videoStream = int(i);
    if (s.type == kFourCCAuds && walk->audioStream < 0) walk->audioStream = int(i);
  }
  if (walk->videoStream < 0) return walk->Fail("has no video stream");
  const StreamHeader &video = walk->streams[walk->videoStream];
  if (video.format.size() < 20 || ReadLe32(&video.format[16]) != kFourCCZvnr)
    return walk->Fail(
        "is no reference AVI of a Zelvanoor run (its video is not ZVNR frame tokens)");
  avi.identity = IdentityInFormat(video.format.data(), video.format.size());
  avi.width = int32_t(ReadLe32(&video.format[4]));
  avi.height = int32_t(ReadLe32(&video.format[8]));
  int32_t imageBytes;
  if (ReadLe16(&video.format[14]) != 24 || avi.width <= 0 || avi.height <= 0 ||
      !FrameImageSizeChecked(avi.width, avi.height, &imageBytes))
    return walk->Fail("declares a frame of " + std::to_string(avi.width) + " x " +
                      std::to_string(avi.height) + " at " +
                      std::to_string(ReadLe16(&video.format[14])) + " bits, which no run serves");
  if (video.rate == 0 || video.scale == 0) return walk->Fail("declares no frame rate");
  avi.rate = video.rate;
  avi.scale = video.scale;
  walk->declaredFrames = video.length;
  if (walk->audioStream >= 0) {
    const StreamHeader &audio = walk->streams[walk->audioStream];
    if (audio.format.size() < 16 || ReadLe16(&audio.format[12]) == 0)
      return walk->Fail("has an audio stream without a usable format");
    avi.audioFormat = audio.format;
  }
  return true;
}

// The stream a data chunk belongs to: its first two characters in decimal.
int ChunkStream(uint32_t id) {
  const int tens = int(id & 0xFF) - '0', ones = int((id >> 8) & 0xFF) - '0';
  return tens >= 0 && tens <= 9 && ones >= 0 && ones <= 9 ? tens * 10 + ones : -1;
}

bool ReadData(Walk *walk, int64_t begin, int64_t end) {
  ReferenceAvi &avi = *walk->avi;
  return ForEachChunk(walk, begin, end, [&](const RiffChunk &c) {
    if (IsRiffList(walk->source, c, kFourCCRec))
      return ReadData(walk, RiffListBegin(c), RiffListEnd(c));
    const int stream = ChunkStream(c.id);
    if (stream == walk->videoStream) {
      uint8_t token[4];
      if (c.size != 4)
        return walk->Fail("video chunk " + std::to_string(avi.tokens.size()) + " holds " +
                          std::to_string(c.size) + " bytes, not a frame token");
      if (!ReadAt(&walk->file, c.payload, token, 4)) return walk->Fail("cannot be read");
      avi.tokens.push_back(ReadFrameToken(token));
    } else if (stream == walk->audioStream && c.size > 0) {
      avi.audioChunks.push_back(AudioChunk{c.payload, c.declared});
      avi.audioBytes += c.size;
    }
    return true;
  });
}

bool ReadTopLevel(Walk *walk, const RiffChunk &riff) {
  return ForEachChunk(walk, RiffListBegin(riff), RiffListEnd(riff), [&](const RiffChunk &c) {
    if (IsRiffList(walk->source, c, kFourCCHdrl) && !walk->headersRead) {
      const bool read =
          ForEachChunk(walk, RiffListBegin(c), RiffListEnd(c), [&](const RiffChunk &inner) {
            return !IsRiffList(walk->source, inner, kFourCCStrl) || ReadStreamList(walk, inner);
          });
      return read && UseHeaders(walk);
    }
    if (IsRiffList(walk->source, c, kFourCCMovi)) {
      if (!walk->headersRead) return walk->Fail("has its frames before its headers");
      return ReadData(walk, RiffListBegin(c), RiffListEnd(c));
    }
    return true;
  });
}

}  // namespace

bool ReadReferenceAvi(const std::string &path, ReferenceAvi *avi, std::string *error) {
  *avi = ReferenceAvi();
  Walk walk;
  walk.name = path;
  walk.error = error;
  walk.avi = avi;
  if (!OpenFileReader(path, &walk.file)) return walk.Fail("cannot be opened");
  walk.source.context = &walk.file;
  walk.source.read = ReadFromFile;
  // A file cut short ends the walk at its end, where a chunk that claims more
  // than is left is found damaged.
  RiffChunk riff;
  bool read = ReadRiffChunk(walk.source, 0, walk.file.size, &riff) && riff.id == kFourCCRiff &&
              IsRiffList(walk.source, riff, kFourCCAvi);
  if (!read)
    walk.Fail("is no AVI file");
  else
    read = ReadTopLevel(&walk, riff);
  if (read && !walk.headersRead) read = walk.Fail("has no AVI headers");
  if (read && avi->tokens.size() != walk.declaredFrames)
    read = walk.Fail("declares " + std::to_string(walk.declaredFrames) + " frames but holds " +
                     std::to_string(avi->tokens.size()) + " frame tokens");
  CloseFileReader(&walk.file);
  return read;
}
