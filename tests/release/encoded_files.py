"""What an encoder's line of the guide must leave behind: a file with the
project's frames at its size and rate and the reference AVI's audio; a
lossless one with the very pictures a VfW application decodes and the very
audio samples. Read with the Linux ffmpeg and ffprobe."""
import hashlib
import json
import subprocess

from programs import check, log


def ffprobe_streams(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                          "stream=codec_type,codec_name,width,height,r_frame_rate", "-of", "json", path],
                         capture_output=True, text=True, timeout=120)
    check(out.returncode == 0, "ffprobe cannot read %s: %s" % (path, out.stderr))
    return json.loads(out.stdout).get("streams", [])


def decoded(path, args):
    out = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path] + args + ["-"],
                         capture_output=True, timeout=300)
    check(out.returncode == 0, "ffmpeg cannot decode %s: %s" % (path, out.stderr[-500:]))
    return out.stdout


def bmp_pixels(path):
    """A 24-bit bottom-up BMP's rows, top row first, without padding."""
    with open(path, "rb") as f:
        data = f.read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    stride = (width * 3 + 3) // 4 * 4
    rows = [data[offset + y * stride: offset + y * stride + width * 3] for y in range(height)]
    return b"".join(reversed(rows))


def expect_encoded_file(path, project, reference_avi, reference_frames, lossless):
    """`project`: width, height, rate, scale, frames; `reference_frames`:
    frame -> BMP file of that frame as the VfW client decoded it."""
    frames, width, height = project["frames"], project["width"], project["height"]
    streams = ffprobe_streams(path)
    video = [s for s in streams if s["codec_type"] == "video"]
    audio = [s for s in streams if s["codec_type"] == "audio"]
    check(len(video) == 1 and len(audio) == 1, "%s: streams %r" % (path, streams))
    v, a = video[0], audio[0]
    check((v["width"], v["height"]) == (width, height), "%s: %sx%s" % (path, v["width"], v["height"]))
    check(v["r_frame_rate"] == "%d/%d" % (project["rate"], project["scale"]),
          "%s: frame rate %s" % (path, v["r_frame_rate"]))
    check(v["codec_name"] == ("ffv1" if lossless else "h264"), "%s: video %s" % (path, v["codec_name"]))
    check(a["codec_name"] == ("flac" if lossless else "aac"), "%s: audio %s" % (path, a["codec_name"]))
    frame_bytes = width * height * 3
    pictures = decoded(path, ["-map", "0:v", "-f", "rawvideo", "-pix_fmt", "bgr24"])
    check(len(pictures) == frames * frame_bytes, "%s holds %d frames, the project %d"
          % (path, len(pictures) // frame_bytes, frames))
    reference_pcm = decoded(reference_avi, ["-map", "0:a", "-f", "s16le", "-acodec", "pcm_s16le"])
    pcm = decoded(path, ["-map", "0:a", "-f", "s16le", "-acodec", "pcm_s16le"])
    if lossless:
        # The pipe's pictures, exactly as a VfW application decodes them, and
        # no frame repeated in place of another.
        for frame, bmp in reference_frames.items():
            got = pictures[frame * frame_bytes:(frame + 1) * frame_bytes]
            check(got == bmp_pixels(bmp), "%s: frame %d differs from the decoded frame" % (path, frame))
        digests = [hashlib.md5(pictures[i * frame_bytes:(i + 1) * frame_bytes]).digest()
                   for i in range(frames)]
        check(len(set(digests)) == frames, "%s repeats frames" % path)
        check(pcm == reference_pcm, "%s: the audio differs from the reference AVI's (%d and %d bytes)"
              % (path, len(pcm), len(reference_pcm)))
    else:
        # AAC adds priming and padding; the length must still match to within a frame.
        tolerance = 2 * 2 * 48000 // 25
        check(abs(len(pcm) - len(reference_pcm)) <= tolerance,
              "%s: %d bytes of audio, the reference AVI %d" % (path, len(pcm), len(reference_pcm)))
    log("    %s: %d frames %dx%d, %s and %s%s" % (path.rsplit("/", 1)[-1], frames, width, height,
        v["codec_name"], a["codec_name"], ", frames and audio bit-exact" if lossless else ""))
