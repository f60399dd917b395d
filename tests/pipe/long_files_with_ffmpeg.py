#!/usr/bin/env python3
"""zvpipe on the reference AVI of a long project: AVI 2.0 files whose audio
goes on in 'AVIX' parts (small parts here, so that a file of a few hundred
kilobytes has several), in stereo, 5.1 and 7.1, written by long_file_kit and
read while the reference host serves a project of their shape. Every frame
goes out, the first line counts them all, and --wav holds the audio of every
part, sample-exact against what was written and against ffmpeg's own reading
of the AVI; past the RIFF's size limit (lowered here) the WAV is RF64, which
ffmpeg reads back whole.

usage: long_files_with_ffmpeg.py BIN_DIR SOURCE_DIR
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import demo_host as kit  # noqa: E402
from demo_host import RATE, SCALE, TIMEOUT, WINE, Host, windows_path  # noqa: E402

WIDTH, HEIGHT, FRAMES, PROJECT = 64, 48, 40, 7
SAMPLE_RATE = 48000
# Parts of a few dozen kilobytes: the stereo file has five or more.
PARTS = ['--first-audio', '65536', '--part', '49152', '--chunk', '8192']

SHAPES = [  # name, channels, WAVEFORMATEXTENSIBLE, AVI 2.0
    ('stereo, AVI 2.0', 2, False, True),
    ('5.1, AVI 2.0, WAVEFORMATEXTENSIBLE', 6, True, True),
    ('7.1, AVI 2.0, WAVEFORMATEXTENSIBLE', 8, True, True),
    ('stereo, AVI 1.0', 2, False, False),
]


def tool(*arguments):
    result = subprocess.run([WINE, os.path.join(kit.BIN_DIR, arguments[0])] + list(arguments[1:]),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, env=kit.ENV, timeout=TIMEOUT)
    return result.returncode, result.stdout, result.stderr.decode(errors='replace')


def make_file(folder, name, channels, extensible, opendml):
    """The AVI and its audio as written, raw."""
    avi, pcm = os.path.join(folder, name + '.avi'), os.path.join(folder, name + '.pcm')
    options = ['--frames', str(FRAMES), '--width', str(WIDTH), '--height', str(HEIGHT),
               '--channels', str(channels)] + PARTS
    if extensible:
        options.append('--extensible')
    if not opendml:
        options.append('--avi1')
    code, _, err = tool('long_file_kit.exe', 'write', windows_path(avi), windows_path(pcm),
                        *options)
    assert code == 0, err
    with open(pcm, 'rb') as f:
        return avi, f.read()


def parts_of(avi):
    """The RIFFs of the file, one after the other."""
    with open(avi, 'rb') as f:
        data = f.read()
    parts, at = 0, 0
    while at + 8 <= len(data) and data[at:at + 4] == b'RIFF':
        size = struct.unpack_from('<I', data, at + 4)[0]
        parts, at = parts + 1, at + 8 + size + (size & 1)
    return parts


def ffmpeg_audio(path):
    """The audio of a file as ffmpeg reads it, 16-bit samples."""
    return subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-map', '0:a', '-f', 's16le',
                           '-'], stdout=subprocess.PIPE, check=True, timeout=TIMEOUT).stdout


def ffprobe_audio(path):
    out = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'a:0', '-show_streams',
                          '-of', 'json', path], stdout=subprocess.PIPE, check=True,
                         timeout=TIMEOUT).stdout
    return json.loads(out)['streams'][0]


def wav_chunks(data):
    """The form ('RIFF' or 'RF64') and the chunks of a WAV file, the data
    chunk's size taken from ds64 in RF64."""
    form, size, wave = struct.unpack_from('<4sI4s', data)
    assert wave == b'WAVE', 'not a WAV file'
    chunks, at, ds64 = {}, 12, None
    while at + 8 <= len(data):
        cid, length = struct.unpack_from('<4sI', data, at)
        if cid == b'ds64':
            ds64 = struct.unpack_from('<QQQ', data, at + 8)
        if cid == b'data' and form == b'RF64':
            length = ds64[1]
        chunks[cid] = data[at + 8:at + 8 + length]
        at += 8 + length + (length & 1)
    whole = size if form == b'RIFF' else ds64[0]
    assert whole == len(data) - 8, 'the file is not as long as its header says'
    return form, chunks, ds64


def audio_at(frame, block):
    """Byte offset of the sample frame that plays with `frame` by time."""
    return frame * SCALE * SAMPLE_RATE // RATE * block


class LongFiles(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = cls.folder.name
        cls.files = {name: make_file(folder, 'f%d' % i, channels, extensible, opendml)
                     for i, (name, channels, extensible, opendml) in enumerate(SHAPES)}
        frames = os.path.join(folder, 'frames.raw')
        code, _, err = tool('long_file_kit.exe', 'frames', str(PROJECT), str(WIDTH), str(HEIGHT),
                            str(FRAMES), str(RATE), str(SCALE), windows_path(frames))
        assert code == 0, err
        with open(frames, 'rb') as f:
            cls.frames = f.read()
        assert len(cls.frames) == FRAMES * WIDTH * HEIGHT * 3

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_files_are_what_ffmpeg_reads(self):
        # ffmpeg follows the AVI 2.0 index into every part: the test's files
        # are sound, and their audio is what was written.
        for name, channels, extensible, opendml in SHAPES:
            with self.subTest(name):
                avi, pcm = self.files[name]
                if opendml:
                    self.assertGreaterEqual(parts_of(avi), 5)
                self.assertEqual(ffprobe_audio(avi)['channels'], channels)
                self.assertTrue(ffmpeg_audio(avi) == pcm, 'ffmpeg reads other audio')

    def test_every_frame_and_the_audio_of_every_part(self):
        folder = self.folder.name
        with Host(folder, 'served', WIDTH, HEIGHT, FRAMES, ['--test-frames', str(PROJECT)]):
            for name, channels, extensible, opendml in SHAPES:
                avi, pcm = self.files[name]
                block = 2 * channels
                cases = [  # options, first frame, frame count
                    ([], 0, FRAMES),
                    (['--start', '11', '--count', '23'], 11, 23),
                ]
                for options, first, count in cases:
                    with self.subTest(name, options=options):
                        wav = os.path.join(folder, 'out.wav')
                        code, out, err = tool('zvpipe.exe', windows_path(avi), '--raw-bgr24',
                                              '--wav', windows_path(wav), *options)
                        self.assertEqual(code, 0, err)
                        frame = WIDTH * HEIGHT * 3
                        self.assertTrue(out == self.frames[first * frame:(first + count) * frame],
                                        'the frames differ from those served')
                        first_line = err.replace('\r', '\n').split('\n')[0]
                        self.assertEqual(first_line, 'zvpipe: %dx%d at %d/%d fps, bgr24 (raw), '
                                         '%d frames' % (WIDTH, HEIGHT, RATE, SCALE, count))
                        with open(wav, 'rb') as f:
                            form, chunks, _ = wav_chunks(f.read())
                        self.assertEqual(form, b'RIFF')
                        expected = pcm if not options else \
                            pcm[audio_at(first, block):audio_at(first + count, block)]
                        self.assertEqual(len(chunks[b'data']), len(expected))
                        self.assertTrue(chunks[b'data'] == expected, 'the WAV holds other audio')
                        fmt = chunks[b'fmt ']
                        self.assertEqual(len(fmt), 40 if extensible else 16)
                        self.assertEqual(struct.unpack_from('<HHIIHH', fmt),
                                         (0xFFFE if extensible else 1, channels, SAMPLE_RATE,
                                          SAMPLE_RATE * block, block, 16))
                        self.assertTrue(ffmpeg_audio(wav) == expected,
                                        'ffmpeg reads other audio from the WAV')

    def test_printed_input_needs_no_run(self):
        for name, _, _, _ in SHAPES:
            with self.subTest(name):
                code, out, err = tool('zvpipe.exe', windows_path(self.files[name][0]),
                                      '--raw-bgr24', '--print-ffmpeg-input')
                self.assertEqual((code, err), (0, ''))
                self.assertEqual(out.decode().strip(), '-f rawvideo -pix_fmt bgr24 -video_size '
                                 '%dx%d -framerate %d/%d' % (WIDTH, HEIGHT, RATE, SCALE))

    def test_a_long_file_cut_short_is_refused(self):
        # Cut inside its last part, or exactly where that part begins, so that
        # every chunk left is whole: either way zvpipe names the damage and
        # sends nothing, with no run needed to find it.
        folder = self.folder.name
        avi = self.files[SHAPES[0][0]][0]
        with open(avi, 'rb') as f:
            data = f.read()
        last = data.rindex(b'AVIX') - 8
        cases = [('inside the last part', last + 1000, 'runs past the end of the file'),
                 ('where the last part begins', last, 'a part is missing or damaged')]
        for name, length, words in cases:
            with self.subTest(name):
                cut = os.path.join(folder, 'cut.avi')
                with open(cut, 'wb') as f:
                    f.write(data[:length])
                code, out, err = tool('zvpipe.exe', windows_path(cut), '--raw-bgr24')
                self.assertEqual((code, out), (2, b''), err)
                self.assertEqual(len(err.strip().splitlines()), 1, err)
                self.assertIn(words, err)

    def test_rf64_past_the_limit(self):
        # The limit lowered below the audio's size: RF64, whose ds64 holds the
        # sizes, and which ffmpeg reads whole; above it a plain WAV.
        folder = self.folder.name
        for name, channels, extensible, _ in SHAPES[:2]:
            avi, pcm = self.files[name]
            for limit, form in ((len(pcm) // 3, b'RF64'), (len(pcm) + 100, b'RIFF')):
                with self.subTest(name, limit=limit):
                    wav = os.path.join(folder, 'limit.wav')
                    code, _, err = tool('long_file_kit.exe', 'wav', windows_path(avi),
                                        windows_path(wav), str(limit))
                    self.assertEqual(code, 0, err)
                    with open(wav, 'rb') as f:
                        data = f.read()
                    got, chunks, ds64 = wav_chunks(data)
                    self.assertEqual(got, form)
                    if form == b'RF64':
                        self.assertEqual(struct.unpack_from('<I', data, 4)[0], 0xFFFFFFFF)
                        self.assertEqual(ds64, (len(data) - 8, len(pcm), len(pcm) // (2 * channels)))
                    self.assertTrue(chunks[b'data'] == pcm, 'the WAV holds other audio')
                    self.assertEqual(ffprobe_audio(wav)['channels'], channels)
                    self.assertTrue(ffmpeg_audio(wav) == pcm,
                                    'ffmpeg reads other audio from the WAV')


class WritersFiles(unittest.TestCase):
    """The plug-in's own writer's long files (tests/writer/long_sample.cpp: RIFFs
    of 2 MiB) as zvpipe reads them: every frame counted, every part's audio
    in the WAV file, plain and RF64, as ffmpeg reads it from the AVI."""

    def test_zvpipe_reads_what_the_writer_writes(self):
        for channels, rate, frames in ((2, 48000, 1800), (6, 48000, 600)):
            with self.subTest(channels=channels), tempfile.TemporaryDirectory() as folder:
                avi = os.path.join(folder, 'written.avi')
                code, _, err = tool('long_sample.exe', windows_path(avi), str(channels),
                                    str(rate), str(frames))
                self.assertEqual(code, 0, err)
                code, out, err = tool('long_file_kit.exe', 'info', windows_path(avi))
                self.assertEqual(code, 0, err)
                info = dict(zip(out.split()[0::2], map(int, out.split()[1::2])))
                block = 2 * channels
                audio = ffmpeg_audio(avi)
                self.assertEqual(len(audio), frames * SCALE * rate // RATE * block)
                self.assertEqual((info[b'frames'], info[b'opendml'], info[b'channels'],
                                  info[b'block'], info[b'audio_bytes']),
                                 (frames, 1, channels, block, len(audio)))
                self.assertGreaterEqual(info[b'parts'], 3)
                for limit, form in ((len(audio) + 1000, b'RIFF'), (len(audio) // 2, b'RF64')):
                    wav = os.path.join(folder, 'written.wav')
                    code, _, err = tool('long_file_kit.exe', 'wav', windows_path(avi),
                                        windows_path(wav), str(limit))
                    self.assertEqual(code, 0, err)
                    with open(wav, 'rb') as f:
                        got, chunks, _ = wav_chunks(f.read())
                    self.assertEqual(got, form)
                    self.assertTrue(chunks[b'data'] == audio, 'the WAV holds other audio')
                    self.assertTrue(ffmpeg_audio(wav) == audio,
                                    'ffmpeg reads other audio from the WAV')


if __name__ == '__main__':
    kit.configure(sys.argv[1], sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
