#pragma once
// The two rules that tie the reference AVI's audio to its frames. They agree
// while the host's audio is exactly as long as its video and part otherwise;
// each is right for its own side, so they stand here side by side.
#include <cstdint>

// The writer's rule, in proportion to the frames: bound k of the audio slices,
// 0 <= k <= frameCount, is the first sample frame of frame k's slice and the
// end of frame k - 1's. The writer asks the host for each slice while it
// writes that frame, so the whole of the host's audio is written, however long
// it is, interleaved with the frames in as many pieces as there are frames. It
// is sampleCount * k / frameCount in double precision, truncated toward zero:
// the product and the quotient are each rounded to the nearest double. Every
// bound is computed afresh by the same rule, so neighbouring slices meet
// exactly.
int32_t AudioSliceBound(int32_t sampleCount, int32_t k, int32_t frameCount);

// The player's rule, by time: the first sample frame that plays with frame k
// of a video of rate / scale frames per second, floor(k * scale * sampleRate /
// rate). Each stream of an AVI runs on its own clock from the file's start,
// and this is how a player aligns the reference AVI's audio with its frames,
// whatever the interleave; the pipe cuts the audio of the frames it sends by
// it, so audio shorter than the video ends where it ends and the frames past
// it have none. Exact while k * scale * sampleRate fits 64 bits, in double
// precision beyond.
int64_t AudioSampleAtFrame(int32_t k, uint32_t scale, uint32_t rate, uint32_t sampleRate);
