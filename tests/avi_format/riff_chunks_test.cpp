// One step of the RIFF walk on bytes in memory: sizes as declared, the pad
// after an odd payload, and chunks that claim more than their container.
#include "riff_chunks.h"

#include <gtest/gtest.h>

#include <string>

#include "fourcc.h"

namespace {

// Tests one step of the RIFF walk on strings held in memory. Each case gives bytes and a container
// end, and ReadRiffChunk's result is compared with the expected size, next offset and overrun
// flag. IsRiffList is checked to report a list type only for LIST and RIFF chunks. Word spells a
// 32-bit value as its four little-endian bytes.
std::string Word(uint32_t value) {
  const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
  return std::string(bytes, 4);
}

struct StepCase {
  const char *name;
  std::string data;
  int64_t end;  // of the container, at most the data's size
  bool read;
  // size is the payload as read, cut to the container; next is where the following chunk begins,
  // after any pad byte.
  int64_t size, next;
  bool overruns;
};

TEST(ReadRiffChunk, TakesTheSizeAsDeclaredOrCutsItToTheContainer) {
  const std::string odd = "JUNK" + Word(3) + "abc" + '\0' + "next";
  // The odd case is 16 bytes: an 8-byte header, 3 payload bytes and a pad. next is 12 whether the
  // container ends at 16 or at 11, where the pad lies past it.
  const StepCase cases[] = {
      {"an even payload", "JUNK" + Word(4) + "abcd", 12, true, 4, 12, false},
      {"an odd payload and its pad", odd, int64_t(odd.size()), true, 3, 12, false},
      {"an odd payload filling its container", odd, 11, true, 3, 12, false},
      {"a size past the container", "JUNK" + Word(100) + "abcd", 12, true, 4, 12, true},
      {"a size that wraps", "JUNK" + Word(0xFFFFFFFF) + "abcd", 12, true, 4, 12, true},
      {"an empty payload", "JUNK" + Word(0), 8, true, 0, 8, false},
      {"fewer bytes than a header", "JUNK" + Word(0), 7, false, 0, 0, false},
      {"nothing", "", 0, false, 0, 0, false},
  };
  for (const StepCase &c : cases) {
    SCOPED_TRACE(c.name);
    const RiffBytes bytes{reinterpret_cast<const uint8_t *>(c.data.data()), c.data.size()};
    RiffChunk chunk;
    ASSERT_EQ(ReadRiffChunk(RiffSourceOf(&bytes), 0, c.end, &chunk), c.read);
    if (!c.read) continue;
    EXPECT_EQ(chunk.id, MakeFourCC('J', 'U', 'N', 'K'));
    // In every case the chunk starts at offset 0, so its payload begins right after the 8-byte
    // header.
    EXPECT_EQ(chunk.payload, 8);
    EXPECT_EQ(chunk.size, c.size);
    EXPECT_EQ(chunk.next, c.next);
    EXPECT_EQ(chunk.overruns, c.overruns);
  }
}

TEST(ReadRiffChunk, NeverReadsPastTheSourcesBytes) {
  // The container claims more than the source holds: the read fails rather
  // than going past the bytes.
  const std::string data = "JUNK" + Word(4);
  // The source gets only 6 bytes, fewer than a header, while the container claims 100.
  const RiffBytes bytes{reinterpret_cast<const uint8_t *>(data.data()), 6};
  RiffChunk chunk;
  EXPECT_FALSE(ReadRiffChunk(RiffSourceOf(&bytes), 0, 100, &chunk));
}

TEST(IsRiffList, NamesTheTypeOfListAndRiffChunksOnly) {
  struct ListCase {
    const char *name;
    std::string data;
    bool isMovi;
  };
  // In the last case, a size of 3 leaves no room for a 4-byte type.
  const ListCase cases[] = {
      {"a movi list", "LIST" + Word(4) + "movi", true},
      {"a list of another type", "LIST" + Word(4) + "hdrl", false},
      {"a RIFF chunk of that type", "RIFF" + Word(4) + "movi", true},
      {"another chunk with those bytes", "JUNK" + Word(4) + "movi", false},
      {"a list too short for its type", "LIST" + Word(3) + "mov" + '\0', false},
  };
  for (const ListCase &c : cases) {
    SCOPED_TRACE(c.name);
    const RiffBytes bytes{reinterpret_cast<const uint8_t *>(c.data.data()), c.data.size()};
    const RiffSource source = RiffSourceOf(&bytes);
    RiffChunk chunk;
    ASSERT_TRUE(ReadRiffChunk(source, 0, int64_t(c.data.size()), &chunk));
    EXPECT_EQ(IsRiffList(source, chunk, MakeFourCC('m', 'o', 'v', 'i')), c.isMovi);
  }
}

}  // namespace
