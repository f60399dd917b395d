#pragma once
#include <cstdint>

// A four-character code keeps its first character in the lowest byte, as the
// AVI file format and the compressor manager store them.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kFourCCVidc = MakeFourCC('v', 'i', 'd', 'c');  // compressor type
constexpr uint32_t kFourCCVids = MakeFourCC('v', 'i', 'd', 's');  // video stream
constexpr uint32_t kFourCCAuds = MakeFourCC('a', 'u', 'd', 's');  // audio stream
constexpr uint32_t kFourCCZvnr = MakeFourCC('Z', 'V', 'N', 'R');  // our handler and token video

// The chunk and list ids of an AVI file that the reference AVI's readers walk.
constexpr uint32_t kFourCCRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kFourCCList = MakeFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kFourCCAvi = MakeFourCC('A', 'V', 'I', ' ');
constexpr uint32_t kFourCCHdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr uint32_t kFourCCStrl = MakeFourCC('s', 't', 'r', 'l');
constexpr uint32_t kFourCCStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr uint32_t kFourCCStrf = MakeFourCC('s', 't', 'r', 'f');
constexpr uint32_t kFourCCMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr uint32_t kFourCCRec = MakeFourCC('r', 'e', 'c', ' ');

static_assert(kFourCCVidc == 0x63646976u, "vidc");
static_assert(kFourCCZvnr == 0x524E565Au, "ZVNR");
