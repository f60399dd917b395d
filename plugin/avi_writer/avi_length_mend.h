#pragma once
// Mends the audio stream's length in a closed AVI file.
#include <cstdint>

// Some AVIFile implementations (Wine's) store an audio stream's length as the
// number of chunks written rather than sample frames, so that their own
// readers, and every program reading through them, stop after that many
// sample frames. This rewrites the dwLength field of the file's first audio
// stream header to `frames`, with plain file I/O, leaving every other byte as
// it is. False when the file cannot be opened, read or written, or holds no
// such header within its first bytes; the file is then left unchanged. Other
// programs may read the file meanwhile; one that holds it without sharing
// writing is waited for a short while (about two seconds). On false the
// thread's last error tells why.
bool MendAudioLength(const wchar_t *path, uint32_t frames);
