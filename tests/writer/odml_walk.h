#pragma once
// A test's own walk through a reference AVI of the OpenDML form held in
// memory: its RIFFs, headers, super and standard indexes and 'idx1', each
// index entry checked against the chunk it points to.
#include <cstdint>
#include <string>
#include <vector>

struct WalkedChunk {
  int64_t data = 0;  // payload offset in the file
  uint32_t size = 0;
};

struct WalkedStream {
  uint32_t type = 0;  // 'vids', 'auds'
  uint32_t length = 0;
  uint32_t scale = 0;
  uint32_t rate = 0;
  uint32_t sampleSize = 0;
  std::vector<uint8_t> format;
  uint32_t superEntries = 0;
  uint64_t superDuration = 0;       // the entries' durations added up
  std::vector<WalkedChunk> chunks;  // through the super index, in order
};

struct WalkedRiff {
  uint32_t type = 0;  // 'AVI ', 'AVIX'
  int64_t at = 0;
  int64_t bytes = 0;  // header included
};

struct OdmlWalk {
  std::string fault;  // empty, or the first thing found wrong
  std::vector<WalkedRiff> riffs;
  uint32_t mainFrames = 0;   // avih
  uint32_t grandFrames = 0;  // odml/dmlh
  std::vector<WalkedStream> streams;
  // 'idx1' of the first RIFF: the chunk id and where the payload lies.
  std::vector<std::pair<uint32_t, WalkedChunk>> oldIndex;
};

std::vector<uint8_t> ReadWholeFile(const std::string &path);

OdmlWalk WalkOdml(const std::vector<uint8_t> &file);

// The payloads of `chunks`, one after the other.
std::vector<uint8_t> Payloads(const std::vector<uint8_t> &file,
                              const std::vector<WalkedChunk> &chunks);

// The chunks of 'idx1' with the id of stream `stream` ('00dc', '01wb').
std::vector<WalkedChunk> OldIndexChunks(const OdmlWalk &walk, uint32_t chunkId);
