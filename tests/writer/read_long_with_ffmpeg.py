#!/usr/bin/env python3
"""Reference AVIs in the OpenDML form read back on the Linux side: their RIFFs
walked, their streams taken by ffprobe, their token chunks and their audio by
ffmpeg, the audio sample by sample against the demo tone.

usage: read_long_with_ffmpeg.py parts|past-2gb BIN_DIR SOURCE_DIR
parts     files of a few MiB in RIFFs of 2 MiB (tests/writer/long_sample.cpp),
          in stereo, 5.1 and 7.1
past-2gb  the real plug-in in the reference host writes about 2.5 GB (8
          channels at 192 kHz, one frame a second), which ffmpeg reads whole and
          zvclient decodes frame by frame through the codec while the run
          serves; the file is deleted afterwards
"""
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

MODE, BIN_DIR, SOURCE_DIR = '', '', ''
kit = None  # tests/support/demo_host.py, once the paths are known


def demo_period(channels, rate):
    """Sample frames after which the demo tone repeats: channel c's phase
    (n * f * 65536 // rate) & 0xFFFF comes round once n * f is a multiple of
    the rate."""
    period = 1
    for c in range(channels):
        p = rate // math.gcd(rate, 440 + 220 * c)
        period = period * p // math.gcd(period, p)
    return period


def demo_sample(n, channel, rate):
    """The demo project's triangle tone, as tools/demo computes it."""
    frequency = 440 + 220 * channel
    phase = (n * frequency * 65536 // rate) & 0xFFFF
    ramp = phase if phase < 32768 else 65536 - phase
    return ramp * 16000 // 32768 - 8000


def demo_block(count, channels, rate):
    return b''.join(struct.pack('<%dh' % channels, *[demo_sample(n, c, rate)
                                                     for c in range(channels)])
                    for n in range(count))


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=1200,
                          **kwargs)


def riffs(path):
    """(type, offset, size with header) of each top-level RIFF."""
    parts = []
    size = os.path.getsize(path)
    with open(path, 'rb') as f:
        at = 0
        while at + 12 <= size:
            f.seek(at)
            cid, length, kind = struct.unpack('<4sI4s', f.read(12))
            if cid != b'RIFF':
                raise AssertionError('no RIFF at %d' % at)
            parts.append((kind, at, 8 + length))
            at += 8 + length + (length & 1)
    return parts


class LongFileChecks(unittest.TestCase):
    def check_riffs(self, path, limit, least):
        parts = riffs(path)
        self.assertGreaterEqual(len(parts), least)
        self.assertEqual([p[0] for p in parts], [b'AVI '] + [b'AVIX'] * (len(parts) - 1))
        self.assertEqual(parts[-1][1] + parts[-1][2], os.path.getsize(path))
        for kind, at, size in parts:
            self.assertLessEqual(size, limit, 'RIFF at %d' % at)

    def check_probe(self, path, channels, rate, width, height):
        probe = json.loads(run(['ffprobe', '-v', 'error', '-show_streams', '-of', 'json',
                                path]).stdout)['streams']
        self.assertEqual([s['codec_type'] for s in probe], ['video', 'audio'])
        self.assertEqual(probe[0]['codec_tag_string'], 'ZVNR')
        self.assertEqual((probe[0]['width'], probe[0]['height']), (width, height))
        self.assertEqual(probe[1]['codec_name'], 'pcm_s16le')
        self.assertEqual((probe[1]['channels'], int(probe[1]['sample_rate'])), (channels, rate))

    def check_streams(self, path, frames, channels, rate, sample_count):
        """Every token in order and every sample of the demo tone, read in
        one pass: the tokens into a file, the audio through a pipe, compared
        a few periods of the tone at a time. The audio's packets are copied as
        the demuxer gives them: decoding 16-bit PCM again would only cut it
        into packets of one sample frame each, one write apiece."""
        with tempfile.NamedTemporaryFile(suffix='.raw') as tokens:
            ffmpeg = subprocess.Popen(
                ['ffmpeg', '-v', 'error', '-y', '-i', path, '-map', '0:v', '-c', 'copy', '-f',
                 'rawvideo', tokens.name, '-map', '0:a', '-c', 'copy', '-f', 's16le', '-'],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            block = 2 * channels
            period = demo_period(channels, rate)
            repeats = max(1, (8 << 20) // (period * block))
            expected = demo_block(period, channels, rate) * repeats
            read = 0
            wrong_at = None
            while True:
                data = ffmpeg.stdout.read(len(expected))
                if not data:
                    break
                if wrong_at is None and data != expected[:len(data)]:
                    wrong_at = read + next(i for i in range(len(data))
                                           if data[i] != expected[i])
                read += len(data)
            errors = ffmpeg.stderr.read().decode(errors='replace')
            self.assertEqual(ffmpeg.wait(), 0, errors)
            self.assertIsNone(wrong_at, 'the audio differs at sample frame %s' %
                              (None if wrong_at is None else wrong_at // block))
            self.assertEqual(read, sample_count * block)
            with open(tokens.name, 'rb') as f:
                video = f.read()
            self.assertEqual(video, b''.join(struct.pack('<i', n) for n in range(frames)))


class Parts(LongFileChecks):
    def test_channels(self):
        for channels, rate, frames in ((2, 48000, 1800), (6, 48000, 600), (8, 96000, 150)):
            with self.subTest(channels=channels, rate=rate), \
                    tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, 'long.avi')
                result = run([kit.WINE, os.path.join(BIN_DIR, 'long_sample.exe'),
                              kit.windows_path(path), str(channels), str(rate), str(frames)],
                             env=kit.ENV)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors='replace'))
                self.check_riffs(path, 2 << 20, 3)
                self.check_probe(path, channels, rate, 64, 48)
                self.check_streams(path, frames, channels, rate,
                                   frames * 1001 * rate // 30000)


class PastTwoGigabytes(LongFileChecks):
    # 3,072,000 bytes a second: 2.5 GB. ffmpeg cuts PCM of blocks below 32
    # bytes into packets of 1024 sample frames, but blocks of 32 bytes or more
    # into packets of one: eight channels, not sixteen.
    CHANNELS, RATE, FRAMES = 8, 192000, 814

    def check_pipe_tail(self, folder, avi):
        """zvpipe sends the last two frames with their audio, which lies in
        the file's last part, past 2 GB: the WAV holds the demo tone from
        that second on, sample-exact."""
        first, count = self.FRAMES - 2, 2
        wav = os.path.join(folder, 'tail.wav')
        pipe = run([kit.WINE, os.path.join(BIN_DIR, 'zvpipe.exe'), kit.windows_path(avi),
                    '--raw-bgr24', '--quiet', '--start', str(first), '--count', str(count),
                    '--wav', kit.windows_path(wav)], env=kit.ENV, stdin=subprocess.DEVNULL)
        self.assertEqual(pipe.returncode, 0, pipe.stderr.decode(errors='replace'))
        self.assertEqual(pipe.stdout, kit.demo_frames(first, count, 64, 48))
        with open(wav, 'rb') as f:
            data = f.read()
        self.assertEqual(data[:4], b'RIFF')
        audio = data[data.index(b'data') + 8:]
        start = first * self.RATE
        expected = b''.join(struct.pack('<%dh' % self.CHANNELS,
                                        *[demo_sample(n, c, self.RATE)
                                          for c in range(self.CHANNELS)])
                            for n in range(start, start + count * self.RATE))
        self.assertEqual(len(audio), len(expected))
        self.assertTrue(audio == expected, 'the WAV holds other audio')
        os.remove(wav)

    def test_served_whole(self):
        kit.TIMEOUT = 1200
        with tempfile.TemporaryDirectory() as folder:
            host = kit.Host(folder, 'long', frames=self.FRAMES, options=[
                '--rate', '1', '--scale', '1', '--audio-rate', str(self.RATE),
                '--channels', str(self.CHANNELS)])
            with host:
                size = os.path.getsize(host.avi)
                print('written: %d bytes' % size, flush=True)
                self.assertGreater(size, 2 ** 31)
                self.check_riffs(host.avi, 1 << 30, 3)
                client = run([kit.WINE, os.path.join(BIN_DIR, 'zvclient.exe'),
                              kit.windows_path(host.avi), '--frames', 'all', '--verify'],
                             env=kit.ENV)
                text = client.stdout.decode(errors='replace')
                self.assertEqual(client.returncode, 0, text)
                self.assertIn('%d right, 0 wrong' % self.FRAMES, text)
                self.check_pipe_tail(folder, host.avi)
            self.check_probe(host.avi, self.CHANNELS, self.RATE, 64, 48)
            self.check_streams(host.avi, self.FRAMES, self.CHANNELS, self.RATE,
                               self.FRAMES * self.RATE)
            os.remove(host.avi)


if __name__ == '__main__':
    MODE, BIN_DIR, SOURCE_DIR = sys.argv[1:4]
    sys.path.insert(0, os.path.join(SOURCE_DIR, 'tests', 'support'))
    import demo_host as kit
    kit.configure(BIN_DIR, SOURCE_DIR)
    chosen = Parts if MODE == 'parts' else PastTwoGigabytes
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(chosen)
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
