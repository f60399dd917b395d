#include "reference_avi.h"

#include <cstring>

#include "file_reader.h"
#include "fourcc.h"
#include "frame_image.h"

namespace {

uint32_t U32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint16_t U16(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

struct StreamHeader {
  uint32_t type = 0, handler = 0, scale = 0, rate = 0, length = 0;
  std::vector<uint8_t> format;
};

struct Chunk {
  uint32_t id;
  int64_t payload;  // offset of the payload
  uint32_t size;
};

// The state of one walk through the file.
struct Walk {
  FileReader file;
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

// Calls visit(chunk) for each chunk between begin and end; false when a
// chunk runs past its container or visit fails.
template <typename Visit>
bool ForEachChunk(Walk *walk, int64_t begin, int64_t end, Visit visit) {
  for (int64_t at = begin; at + 8 <= end;) {
    uint8_t head[8];
    if (!ReadAt(&walk->file, at, head, 8)) return walk->Fail("cannot be read");
    const Chunk chunk{U32(head), at + 8, U32(head + 4)};
    if (int64_t(chunk.size) > end - chunk.payload)
      return walk->Fail("is damaged or cut short (a chunk runs past its end)");
    if (!visit(chunk)) return false;
    at = chunk.payload + chunk.size + (chunk.size & 1);
  }
  return true;
}

bool ListType(Walk *walk, const Chunk &chunk, uint32_t *type) {
  uint8_t bytes[4];
  if (chunk.id != kFourCCList || chunk.size < 4 || !ReadAt(&walk->file, chunk.payload, bytes, 4))
    return false;
  *type = U32(bytes);
  return true;
}

bool ReadPayload(Walk *walk, const Chunk &chunk, std::vector<uint8_t> *out) {
  out->resize(chunk.size);
  return ReadAt(&walk->file, chunk.payload, out->data(), chunk.size) ||
         walk->Fail("cannot be read");
}

bool ReadStreamList(Walk *walk, const Chunk &list) {
  StreamHeader stream;
  const bool read =
      ForEachChunk(walk, list.payload + 4, list.payload + list.size, [&](const Chunk &c) {
        std::vector<uint8_t> bytes;
        if (c.id == kFourCCStrh) {
          if (c.size < 36) return walk->Fail("has a stream header too short to use");
          if (!ReadPayload(walk, c, &bytes)) return false;
          stream.type = U32(&bytes[0]);
          stream.handler = U32(&bytes[4]);
          stream.scale = U32(&bytes[20]);
          stream.rate = U32(&bytes[24]);
          stream.length = U32(&bytes[32]);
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
  if (video.format.size() < 20 || U32(&video.format[16]) != kFourCCZvnr)
    return walk->Fail(
        "is no reference AVI of a Zelvanoor run (its video is not ZVNR frame tokens)");
  avi.width = int32_t(U32(&video.format[4]));
  avi.height = int32_t(U32(&video.format[8]));
  int32_t imageBytes;
  if (U16(&video.format[14]) != 24 || avi.width <= 0 || avi.height <= 0 ||
      !FrameImageSizeChecked(avi.width, avi.height, &imageBytes))
    return walk->Fail("declares a frame of " + std::to_string(avi.width) + " x " +
                      std::to_string(avi.height) + " at " + std::to_string(U16(&video.format[14])) +
                      " bits, which no run serves");
  if (video.rate == 0 || video.scale == 0) return walk->Fail("declares no frame rate");
  avi.rate = video.rate;
  avi.scale = video.scale;
  walk->declaredFrames = video.length;
  if (walk->audioStream >= 0) {
    const StreamHeader &audio = walk->streams[walk->audioStream];
    if (audio.format.size() < 16 || U16(&audio.format[12]) == 0)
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
  return ForEachChunk(walk, begin, end, [&](const Chunk &c) {
    uint32_t type;
    if (ListType(walk, c, &type)) {
      return type == kFourCCRec ? ReadData(walk, c.payload + 4, c.payload + c.size) : true;
    }
    const int stream = ChunkStream(c.id);
    if (stream == walk->videoStream) {
      uint8_t token[4];
      if (c.size != 4)
        return walk->Fail("video chunk " + std::to_string(avi.tokens.size()) + " holds " +
                          std::to_string(c.size) + " bytes, not a frame token");
      if (!ReadAt(&walk->file, c.payload, token, 4)) return walk->Fail("cannot be read");
      avi.tokens.push_back(ReadFrameToken(token));
    } else if (stream == walk->audioStream && c.size > 0) {
      avi.audioChunks.push_back(AudioChunk{c.payload, c.size});
      avi.audioBytes += c.size;
    }
    return true;
  });
}

bool ReadTopLevel(Walk *walk, int64_t end) {
  return ForEachChunk(walk, 12, end, [&](const Chunk &c) {
    uint32_t type;
    if (!ListType(walk, c, &type)) return true;
    if (type == kFourCCHdrl && !walk->headersRead) {
      const bool read =
          ForEachChunk(walk, c.payload + 4, c.payload + c.size, [&](const Chunk &inner) {
            uint32_t innerType;
            return !ListType(walk, inner, &innerType) || innerType != kFourCCStrl ||
                   ReadStreamList(walk, inner);
          });
      return read && UseHeaders(walk);
    }
    if (type == kFourCCMovi) {
      if (!walk->headersRead) return walk->Fail("has its frames before its headers");
      return ReadData(walk, c.payload + 4, c.payload + c.size);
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
  uint8_t head[12];
  bool read =
      ReadAt(&walk.file, 0, head, 12) && U32(head) == kFourCCRiff && U32(head + 8) == kFourCCAvi;
  if (!read) {
    walk.Fail("is no AVI file");
  } else {
    // A file cut short ends the walk at its end, where a chunk that claims
    // more than is left is found damaged.
    const int64_t declaredEnd = 8 + int64_t(U32(head + 4));
    read = ReadTopLevel(&walk, declaredEnd < walk.file.size ? declaredEnd : walk.file.size);
  }
  if (read && !walk.headersRead) read = walk.Fail("has no AVI headers");
  if (read && avi->tokens.size() != walk.declaredFrames)
    read = walk.Fail("declares " + std::to_string(walk.declaredFrames) + " frames but holds " +
                     std::to_string(avi->tokens.size()) + " frame tokens");
  CloseFileReader(&walk.file);
  return read;
}
