#pragma once
// The codec's frames per second in each output format, through ICOpen and
// ICDecompress while a host serves the reference AVI: the conversion as an
// application pays for it, with the exchange in front of it.
#include <string>

// Decodes the reference AVI's frames into every VfW format, in interleaved
// batches over `rounds` rounds, and prints each format's frames per second
// against RGB24's; the process exit code. In order, the host renders the next
// frame while the application converts this one; at random every frame is a
// round trip, the host's copy and the conversion one after the other.
int PrintDecodeSpeed(const std::string &aviPath, int rounds, bool atRandom);
