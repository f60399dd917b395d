#!/usr/bin/env python3
"""zvpipe under Wine between the reference host, serving the demo project, and
ffmpeg on the Linux side reading the pipe: raw frames bit-exact against the
demo pattern, Y4M against ffmpeg's own conversion of the same frames, the WAV
against the reference AVI's audio, and every way a run can end, each with its
exit code and message and without a hang.

usage: pipe_with_ffmpeg.py BIN_DIR SOURCE_DIR
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import demo_host as kit  # noqa: E402
from demo_host import (RATE, SCALE, TIMEOUT, WINE, Host, demo_frames, ffmpeg_yuv,  # noqa: E402
                       raw_input_options, windows_path)


(EXIT_DONE, EXIT_HOST_STOPPED, EXIT_USAGE, EXIT_NO_RUN, EXIT_OTHER_RUN, EXIT_READER_CLOSED,
 EXIT_OUTPUT_FAILED) = range(7)


class Run:
    def __init__(self, code, out, err, seconds):
        self.code, self.out, self.seconds = code, out, seconds
        self.err = err.decode(errors='replace').replace('\r', '')
        # The progress line redraws itself with carriage returns: what is left
        # of each physical line is what a terminal shows.
        self.lines = [line.rstrip('\r').split('\r')[-1]
                      for line in err.decode(errors='replace').split('\n') if line.strip()]

    def message(self):
        return self.lines[-1] if self.lines else ''


def zvpipe_command(avi, options):
    return [WINE, os.path.join(kit.BIN_DIR, 'zvpipe.exe')] + (
        [windows_path(avi)] if avi else []) + list(options)


def english_environment():
    """The tests' Wine with an English-speaking user."""
    env = dict(kit.ENV)
    env['LANG'] = env['LC_ALL'] = 'en_US.UTF-8'
    return env


def run_pipe(avi, *options, env=None):
    """zvpipe with its standard output in a pipe read to the end."""
    start = time.monotonic()
    result = subprocess.run(zvpipe_command(avi, options), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                            env=env or kit.ENV, timeout=TIMEOUT)
    return Run(result.returncode, result.stdout, result.stderr, time.monotonic() - start)


def pipe_into(avi, options, reader):
    """zvpipe's standard output as the standard input of `reader`; returns
    zvpipe's run and the reader's output."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as errors:
        pipe = subprocess.Popen(zvpipe_command(avi, options), stdout=subprocess.PIPE,
                                stderr=errors, stdin=subprocess.DEVNULL, env=kit.ENV)
        consumer = subprocess.Popen(reader, stdin=pipe.stdout, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
        pipe.stdout.close()  # the reader alone holds the read end
        out = consumer.communicate(timeout=TIMEOUT)[0]
        code = pipe.wait(TIMEOUT)
        errors.seek(0)
        return Run(code, b'', errors.read(), time.monotonic() - start), out


def frame_digests(reader_input_options, data=None, avi=None, options=()):
    """ffmpeg's framemd5 of raw frames: of `data`, or of zvpipe's pipe."""
    command = ['ffmpeg', '-v', 'error'] + reader_input_options + ['-i', '-', '-f', 'framemd5', '-']
    if avi is None:
        out = subprocess.run(command, input=data, stdout=subprocess.PIPE, check=True,
                             timeout=TIMEOUT).stdout
        run = None
    else:
        run, out = pipe_into(avi, options, command)
    lines = [line.split(b',') for line in out.splitlines() if line and not line.startswith(b'#')]
    return run, [(int(f[4]), f[5].strip()) for f in lines]


class RawFrames(unittest.TestCase):
    """Raw output is the host's frames, bit for bit, read by ffmpeg from the pipe."""

    def test_every_frame_bit_exact(self):
        cases = [  # name, options, order, first, count, quiet
            ('BGR24, every frame, with progress', ['--raw-bgr24'], 'bgr', 0, 30, False),
            ('RGB24, every frame, quiet', ['--raw-rgb24', '--quiet'], 'rgb', 0, 30, True),
            ('BGR24, frames 7 to 17', ['--raw-bgr24', '--start', '7', '--count', '11'], 'bgr',
             7, 11, False),
            ('RGB24 to the last frame', ['--raw-rgb24', '--start=25', '--quiet'], 'rgb', 25, 5,
             True),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for width, height in ((64, 48), (67, 35)):
                with Host(folder, 'raw%d' % width, width, height, 30) as host:
                    for name, options, order, first, count, quiet in cases:
                        with self.subTest(name, size=(width, height)):
                            reader = raw_input_options(width, height, order)
                            run, got = frame_digests(reader, avi=host.avi, options=options)
                            _, expected = frame_digests(
                                reader, data=demo_frames(first, count, width, height, order))
                            self.assertEqual(run.code, EXIT_DONE, run.err)
                            self.assertEqual(len(expected), count)
                            self.assertEqual(got, expected)
                            if quiet:
                                self.assertEqual(run.err, '')
                            else:
                                self.assertIn('frame %d/%d' % (count, count), run.message())


def y4m_planes(data, width, height, chroma):
    """The header line and each frame's planes (Y, Cb, Cr) of a Y4M stream."""
    header, _, body = data.partition(b'\n')
    cw = width if chroma == '444' else (width + 1) // 2
    ch = (height + 1) // 2 if chroma == '420' else height
    size = width * height + 2 * cw * ch
    frames, at = [], 0
    while at < len(body):
        assert body[at:at + 6] == b'FRAME\n', 'frame header missing at byte %d' % at
        frame = body[at + 6:at + 6 + size]
        assert len(frame) == size, 'a frame is cut short'
        frames.append((frame[:width * height], frame[width * height:width * height + cw * ch],
                       frame[width * height + cw * ch:]))
        at += 6 + size
    return header.decode(), frames, cw, ch


def probe_stream(data):
    import json
    out = subprocess.run(['ffprobe', '-v', 'error', '-count_frames', '-show_streams', '-of',
                          'json', '-i', '-'], input=data, stdout=subprocess.PIPE, check=True,
                         timeout=TIMEOUT).stdout
    return json.loads(out)['streams'][0]


class YuvFrames(unittest.TestCase):
    """Y4M output against ffmpeg's own conversion of the same frames: within 1
    in every sample. ffmpeg subsamples an odd size as if it were scaled to the
    rounded-up chroma size, off the block grid; there each chroma sample is
    held against ffmpeg's 4:4:4 chroma of its block's pixels, averaged, the
    last column or row counting twice where the block is one short."""

    def compare(self, mine, reference, label):
        worst = max((abs(a - b) for a, b in zip(mine, reference)), default=0)
        self.assertEqual(len(mine), len(reference), label)
        self.assertLessEqual(worst, 1, label)

    def check_case(self, host, raw, chroma, matrix, full):
        w, h, n = host.width, host.height, host.frames
        options = ['--chroma', chroma, '--matrix', matrix, '--range', 'full' if full else 'limited',
                   '--quiet']
        run = run_pipe(host.avi, *options)
        self.assertEqual(run.code, EXIT_DONE, run.err)
        header, frames, cw, ch = y4m_planes(run.out, w, h, chroma)
        self.assertEqual(header, 'YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C%s XCOLORRANGE=%s' % (
            w, h, RATE, SCALE, chroma + ('jpeg' if chroma == '420' else ''),
            'FULL' if full else 'LIMITED'))
        self.assertEqual(len(frames), n)
        stream = probe_stream(run.out)
        self.assertEqual((stream['width'], stream['height'], stream['pix_fmt'],
                          stream['color_range'], stream['r_frame_rate'], stream['field_order'],
                          stream['sample_aspect_ratio'], int(stream['nb_read_frames'])),
                         (w, h, 'yuv%sp' % chroma, 'pc' if full else 'tv',
                          '%d/%d' % (RATE, SCALE), 'progressive', '1:1', n))

        same = ffmpeg_yuv(raw, w, h, 'yuv%sp' % chroma, matrix, full)
        full444 = ffmpeg_yuv(raw, w, h, 'yuv444p', matrix, full)
        across, down = (1, 1) if chroma == '444' else (2, 2 if chroma == '420' else 1)
        plane = w * h + 2 * cw * ch
        for f, (y, cb, cr) in enumerate(frames):
            ref = same[f * plane:(f + 1) * plane]
            ref444 = full444[f * 3 * w * h:(f + 1) * 3 * w * h]
            self.compare(y, ref[:w * h], 'frame %d Y' % f)
            for p, samples in enumerate((cb, cr)):
                own = ref[w * h + p * cw * ch:w * h + (p + 1) * cw * ch]
                big = ref444[w * h * (1 + p):w * h * (2 + p)]
                on_grid = (across == 1 or w % 2 == 0) and (down == 1 or h % 2 == 0)
                expected = bytearray(own)
                for cy in range(ch if not on_grid else 0):
                    for cx in range(cw):
                        block = [big[min(down * cy + dy, h - 1) * w + min(across * cx + dx, w - 1)]
                                 for dy in range(down) for dx in range(across)]
                        expected[cy * cw + cx] = (sum(block) + len(block) // 2) // len(block)
                self.compare(samples, expected, 'frame %d %s' % (f, ('Cb', 'Cr')[p]))

    def test_every_layout_matrix_and_range(self):
        with tempfile.TemporaryDirectory() as folder:
            for width, height, frames in ((64, 48, 20), (67, 35, 8)):
                with Host(folder, 'yuv%d' % width, width, height, frames) as host:
                    raw = demo_frames(0, frames, width, height)
                    for chroma in ('420', '422', '444'):
                        for matrix in ('601', '709'):
                            for full in (False, True):
                                with self.subTest(size=(width, height), chroma=chroma,
                                                  matrix=matrix, full=full):
                                    self.check_case(host, raw, chroma, matrix, full)

    def test_raw_yuv420p_and_nv12(self):
        """Raw 4:2:0 frames hold Y4M 4:2:0's planes without its headers (Cb and Cr
        interleaved for NV12), and match ffmpeg's own yuv420p and nv12 of the
        same frames within 1 where the size is even."""
        with tempfile.TemporaryDirectory() as folder:
            for width, height, frames in ((64, 48, 10), (67, 35, 4)):
                with Host(folder, 'rawyuv%d' % width, width, height, frames) as host:
                    raw = demo_frames(0, frames, width, height)
                    for matrix, full in (('601', False), ('709', True)):
                        colour = ['--matrix', matrix, '--range', 'full' if full else 'limited',
                                  '--quiet']
                        y4m = run_pipe(host.avi, *colour)
                        self.assertEqual(y4m.code, EXIT_DONE, y4m.err)
                        planes = y4m_planes(y4m.out, width, height, '420')[1]
                        for option, pix_fmt in (('--raw-yuv420p', 'yuv420p'),
                                                ('--raw-nv12', 'nv12')):
                            with self.subTest(size=(width, height), option=option, matrix=matrix,
                                              full=full):
                                run = run_pipe(host.avi, option, *colour)
                                self.assertEqual(run.code, EXIT_DONE, run.err)
                                expected = b''.join(
                                    y + (cb + cr if pix_fmt == 'yuv420p' else
                                         bytes(b for pair in zip(cb, cr) for b in pair))
                                    for y, cb, cr in planes)
                                self.assertTrue(run.out == expected, 'not the Y4M planes')
                                if width % 2 == 0 and height % 2 == 0:
                                    self.compare(run.out, ffmpeg_yuv(raw, width, height, pix_fmt,
                                                                     matrix, full), option)

    def test_auto_matrix_is_709_from_720_lines(self):
        with tempfile.TemporaryDirectory() as folder:
            for height, matrix, other in ((720, '709', '601'), (719, '601', '709')):
                with self.subTest(height=height), Host(folder, 'auto%d' % height, 16, height, 1) \
                        as host:
                    auto = run_pipe(host.avi, '--quiet')
                    chosen = run_pipe(host.avi, '--quiet', '--matrix', matrix)
                    not_chosen = run_pipe(host.avi, '--quiet', '--matrix', other)
                    self.assertEqual([r.code for r in (auto, chosen, not_chosen)], [EXIT_DONE] * 3)
                    self.assertEqual(auto.out, chosen.out)
                    self.assertNotEqual(auto.out, not_chosen.out)


class StatedStream(unittest.TestCase):
    """zvpipe says what it sends: a line on standard error at the start, and
    with --print-ffmpeg-input the options that let ffmpeg read exactly that,
    for a size nobody typed."""

    OUTPUTS = [  # options, the layout it states, bytes of one 352x288 frame
        (['--y4m'], 'yuv420p (Y4M, BT.601 limited range)', 352 * 288 * 3 // 2),
        (['--y4m', '--chroma', '444', '--range', 'full'], 'yuv444p (Y4M, BT.601 full range)',
         352 * 288 * 3),
        (['--raw-bgr24'], 'bgr24 (raw)', 352 * 288 * 3),
        (['--raw-rgb24'], 'rgb24 (raw)', 352 * 288 * 3),
        (['--raw-yuv420p', '--matrix', '709'], 'yuv420p (raw, BT.709 limited range)',
         352 * 288 * 3 // 2),
        (['--raw-nv12'], 'nv12 (raw, BT.601 limited range)', 352 * 288 * 3 // 2),
    ]

    def test_ffmpeg_reads_every_output_with_the_options_printed(self):
        with tempfile.TemporaryDirectory() as folder, \
                Host(folder, 'stated', 352, 288, 12) as host:
            for options, layout, frame_bytes in self.OUTPUTS:
                with self.subTest(' '.join(options)):
                    printed = run_pipe(host.avi, *options, '--print-ffmpeg-input')
                    self.assertEqual((printed.code, printed.err), (EXIT_DONE, ''))
                    given = printed.out.decode().strip().split()
                    self.assertNotIn('\n', printed.out.decode().strip())
                    run, out = pipe_into(host.avi, options + ['--count', '10'],
                                         ['ffmpeg', '-v', 'error'] + given +
                                         ['-i', '-', '-f', 'framemd5', '-'])
                    self.assertEqual(run.code, EXIT_DONE, run.err)
                    self.assertEqual(run.lines[0], 'zvpipe: 352x288 at 30000/1001 fps, %s, '
                                     '10 frames' % layout)
                    frames = [line.split(b',') for line in out.splitlines()
                              if line and not line.startswith(b'#')]
                    self.assertEqual([int(f[4]) for f in frames], [frame_bytes] * 10)

    def test_printing_needs_no_serving_run_and_sends_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            host = Host(folder, 'ended', 352, 288, 5).write_only()
            printed = run_pipe(host.avi, '--raw-bgr24', '--print-ffmpeg-input')
            self.assertEqual((printed.code, printed.err), (EXIT_DONE, ''))
            self.assertEqual(printed.out.decode().strip(),
                             '-f rawvideo -pix_fmt bgr24 -video_size 352x288 -framerate 30000/1001')
            # Without it, the same call finds no run and says so.
            self.assertEqual(run_pipe(host.avi, '--raw-bgr24').code, EXIT_NO_RUN)

    def test_quiet_states_nothing(self):
        with tempfile.TemporaryDirectory() as folder, Host(folder, 'hush', 64, 48, 3) as host:
            run = run_pipe(host.avi, '--raw-bgr24', '--quiet')
            self.assertEqual((run.code, run.err), (EXIT_DONE, ''))


def wav_parts(data):
    """(fmt payload, data payload) of a WAV file."""
    riff, size, wave = struct.unpack_from('<4sI4s', data)
    assert (riff, wave, size) == (b'RIFF', b'WAVE', len(data) - 8), 'not a whole WAV file'
    chunks, at = {}, 12
    while at + 8 <= len(data):
        cid, length = struct.unpack_from('<4sI', data, at)
        chunks[cid] = data[at + 8:at + 8 + length]
        at += 8 + length + (length & 1)
    return chunks[b'fmt '], chunks[b'data']


def audio_of(avi):
    """The audio stream of an AVI as ffmpeg reads it, 16-bit samples."""
    return subprocess.run(['ffmpeg', '-v', 'error', '-i', avi, '-map', '0:a', '-c', 'copy', '-f',
                           's16le', '-'], stdout=subprocess.PIPE, check=True,
                          timeout=TIMEOUT).stdout


def audio_at(frame):
    """Byte offset of the stereo sample frame that plays with `frame` by time."""
    return frame * SCALE * 48000 // RATE * 4


class Audio(unittest.TestCase):
    """--wav writes the reference AVI's audio, byte for byte, as ffmpeg reads it
    from the AVI, cut by time as a player aligns it with the frames."""

    def assert_wav_cases(self, folder, host, cases):
        for name, options, expected, frames in cases:
            with self.subTest(name):
                wav = os.path.join(folder, 'out.wav')
                run = run_pipe(host.avi, '--raw-bgr24', '--quiet', '--wav', windows_path(wav),
                               *options)
                self.assertEqual(run.code, EXIT_DONE, run.err)
                self.assertEqual(len(run.out), frames * 64 * 48 * 3)
                with open(wav, 'rb') as f:
                    fmt, data = wav_parts(f.read())
                self.assertEqual(fmt, struct.pack('<HHIIHH', 1, 2, 48000, 192000, 4, 16))
                self.assertEqual(len(data), len(expected))
                self.assertTrue(data == expected, 'the audio differs from the AVI\'s')

    def test_wav_holds_the_audio_of_the_frames_sent(self):
        with tempfile.TemporaryDirectory() as folder, Host(folder, 'audio', 64, 48, 30) as host:
            audio = audio_of(host.avi)
            self.assertEqual(len(audio), audio_at(30))
            self.assert_wav_cases(folder, host, [  # name, options, expected audio, frames out
                ('the whole run', [], audio, 30),
                ('frames 7 to 17', ['--start', '7', '--count', '11'],
                 audio[audio_at(7):audio_at(18)], 11),
                ('the last frame', ['--start', '29'], audio[audio_at(29):], 1),
            ])

    def test_audio_shorter_than_the_video_ends_where_it_ends(self):
        # 20 frames' worth of sound under 30 frames: the writer spreads all of
        # it over the 30, but a player plays it from the start, so the frames
        # from 20 on have none, and neither has --wav for them.
        samples = audio_at(20) // 4
        with tempfile.TemporaryDirectory() as folder, \
                Host(folder, 'short', 64, 48, 30, ['--audio-samples', str(samples)]) as host:
            audio = audio_of(host.avi)
            self.assertEqual(len(audio), samples * 4)
            self.assert_wav_cases(folder, host, [
                ('the whole run', [], audio, 30),
                ('frames 7 to 17, inside the audio', ['--start', '7', '--count', '11'],
                 audio[audio_at(7):audio_at(18)], 11),
                ('frames 15 to 24, across its end', ['--start', '15', '--count', '10'],
                 audio[audio_at(15):], 10),
                ('frames 25 on, past its end', ['--start', '25'], b'', 5),
            ])


def write_text(path, text):
    with open(path, 'w') as f:
        f.write(text)
    return path


def cut_copy(source, path, length):
    with open(source, 'rb') as f:
        data = f.read()
    with open(path, 'wb') as f:
        f.write(data[:length])
    return path


class Refusals(unittest.TestCase):
    """Bad arguments and files that are no usable reference AVI: exit code 2,
    one line saying why, nothing on standard output, with no run serving."""

    def test_bad_arguments_and_files(self):
        with tempfile.TemporaryDirectory() as folder:
            avi = Host(folder, 'plain', 64, 48, 30).write_only().avi
            silent = Host(folder, 'silent', 64, 48, 30, ['--no-audio']).write_only().avi
            foreign = os.path.join(folder, 'foreign.avi')
            subprocess.run(['ffmpeg', '-v', 'error', '-f', 'lavfi', '-i',
                            'testsrc=size=64x48:rate=30:duration=1', '-c:v', 'rawvideo',
                            '-pix_fmt', 'bgr24', foreign], check=True, timeout=TIMEOUT)
            with open(avi, 'rb') as f:
                data = f.read()
            movi = data.index(b'movi')
            # The video stream header's length (dwLength) one more than its chunks.
            length_at = data.index(b'strh') + 8 + 32
            miscounted = bytearray(data)
            struct.pack_into('<I', miscounted, length_at, 31)
            with open(os.path.join(folder, 'miscounted.avi'), 'wb') as f:
                f.write(miscounted)
            cases = [  # name, avi, options, words in the message
                ('no reference AVI named', None, [], 'name the reference AVI'),
                ('an unknown option', avi, ['--fast'], "unknown option '--fast'"),
                ('chroma 411', avi, ['--chroma', '411'], '--chroma wants one of 420, 422, 444'),
                ('a range that is no range', avi, ['--range=tv'], '--range wants one of'),
                ('a matrix with raw RGB', avi, ['--raw-rgb24', '--matrix', '709'],
                 '--matrix applies to --y4m, --raw-yuv420p and --raw-nv12 only'),
                ('a chroma with raw 4:2:0', avi, ['--raw-nv12', '--chroma', '444'],
                 '--chroma applies to --y4m only'),
                ('two video formats', avi, ['--y4m', '--raw-bgr24'], 'choose one of'),
                ('a count of 0', avi, ['--count', '0'], '--count wants a whole number from 1'),
                ('a negative start', avi, ['--start', '-1'], '--start wants a whole number'),
                ('a value missing', avi, ['--count'], '--count needs a value'),
                ('two files', avi, [avi], 'unexpected argument'),
                ('a start past the end', avi, ['--start', '30'], 'beyond the last frame 29'),
                ('a count past the end', avi, ['--start', '25', '--count', '6'],
                 'runs past the last frame 29'),
                ('--wav without audio', silent, ['--wav', windows_path(folder + '/x.wav')],
                 'has no audio'),
                ('a file that is not there', os.path.join(folder, 'none.avi'), [],
                 'cannot be opened'),
                ('a text file', write_text(os.path.join(folder, 'text.avi'), 'RIFF?' * 9), [],
                 'is no AVI file'),
                ('an AVI of real video', foreign, [], 'is no reference AVI'),
                ('cut inside the headers', cut_copy(avi, folder + '/cut1.avi', 200), [],
                 'damaged or cut short'),
                ('cut among the frames', cut_copy(avi, folder + '/cut2.avi', movi + 400), [],
                 'damaged or cut short'),
                ('a frame more declared than there are chunks',
                 os.path.join(folder, 'miscounted.avi'), [],
                 'declares 31 frames but holds 30 frame tokens'),
            ]
            for name, path, options, words in cases:
                with self.subTest(name):
                    run = run_pipe(path, *options)
                    self.assertEqual(run.code, EXIT_USAGE, run.err)
                    self.assertEqual(run.out, b'')
                    self.assertEqual(len(run.lines), 1, run.err)
                    self.assertTrue(run.message().startswith('zvpipe: '), run.err)
                    self.assertIn(words, run.message())


def incomplete_line(sent, total, code, english=False):
    """zvpipe's last words after frames stopped short."""
    if english:
        return ("zvpipe: INCOMPLETE: only %d of %d frames went out; the encoder's output "
                "ends there (exit code %d)" % (sent, total, code))
    return ('zvpipe: 【未完了】%d フレームのうち %d フレームしか送られていません。'
            '出力したファイルは途中で終わっています（終了コード %d）。' % (total, sent, code))


class RunEnds(unittest.TestCase):
    """How a run can end early, each with its exit code and message, the cause
    first and the INCOMPLETE line last; no frame is ever repeated or replaced,
    and the output ends after a whole frame."""

    def assert_whole_frames(self, out, count, width=64, height=48):
        frame = width * height * 3
        self.assertEqual(len(out) % frame, 0, 'the output ends inside a frame')
        self.assertEqual(len(out) // frame, count)
        self.assertTrue(out == demo_frames(0, count, width, height), 'a frame is wrong')

    def test_no_run_and_runs_of_other_projects(self):
        with tempfile.TemporaryDirectory() as folder:
            wav = os.path.join(folder, 'never.wav')
            other_size = Host(folder, 'other_size', 32, 48, 30).write_only()
            other_count = Host(folder, 'other_count', 64, 48, 29).write_only()
            serving = Host(folder, 'serving', 64, 48, 30)
            with self.subTest('no run serving'):
                run = run_pipe(other_count.avi, '--wav', windows_path(wav))
                self.assertEqual((run.code, run.out), (EXIT_NO_RUN, b''), run.err)
                self.assertIn('no run is serving', run.message())
            with serving:
                cases = [('another frame size', other_size.avi, '32 x 48'),
                         ('another frame count', other_count.avi, 'has 29 frames')]
                for name, avi, words in cases:
                    with self.subTest(name):
                        run = run_pipe(avi, '--wav', windows_path(wav))
                        self.assertEqual((run.code, run.out), (EXIT_OTHER_RUN, b''), run.err)
                        self.assertIn('belongs to another run', run.message())
                        self.assertIn(words, run.message())
                with self.subTest('the run of the file, for contrast'):
                    run = run_pipe(serving.avi, '--raw-bgr24', '--quiet')
                    self.assertEqual(run.code, EXIT_DONE, run.err)
                    self.assert_whole_frames(run.out, 30)
            with self.subTest('a run without the guard record (an older plug-in)'):
                # exchange_peer serves as a plug-in without the guard does.
                peer_program = os.path.join(kit.BIN_DIR, 'exchange_peer.exe')
                peer = subprocess.Popen([WINE, peer_program, 'plain-server', '64', '48',
                                         'PipeTestReady%d' % os.getpid(),
                                         'PipeTestStop%d' % os.getpid()],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env=kit.ENV)
                try:
                    deadline = time.monotonic() + TIMEOUT
                    while True:
                        run = run_pipe(serving.avi, '--wav', windows_path(wav))
                        if 'no run is serving' not in run.message() or \
                                time.monotonic() > deadline or peer.poll() is not None:
                            break
                        time.sleep(0.1)
                finally:
                    peer.kill()
                    peer.wait()
                self.assertEqual((run.code, run.out), (EXIT_NO_RUN, b''), run.err)
                self.assertIn('has no guard record', run.message())
            self.assertFalse(os.path.exists(wav), 'a refused run wrote its WAV file')

    def test_host_refuses_frame_20(self):
        # In the user's language: the tests' Windows speaks Japanese; an
        # English-speaking user gets the English line.
        cases = [('Japanese', None, False), ('English', english_environment(), True)]
        with tempfile.TemporaryDirectory() as folder, \
                Host(folder, 'refusing', 64, 48, 300, ['--null-frame', '20']) as host:
            for name, env, english in cases:
                with self.subTest(name):
                    run = run_pipe(host.avi, '--raw-bgr24', '--quiet', env=env)
                    self.assertEqual(run.code, EXIT_HOST_STOPPED, run.err)
                    self.assertIn('stopped serving at frame 20', run.lines[-2])
                    self.assertEqual(run.message(),
                                     incomplete_line(20, 300, EXIT_HOST_STOPPED, english))
                    self.assert_whole_frames(run.out, 20)

    def test_a_wav_file_that_cannot_be_written_is_told_before_any_frame(self):
        with tempfile.TemporaryDirectory() as folder, Host(folder, 'nowav', 64, 48, 30) as host:
            wav = windows_path(os.path.join(folder, 'no such folder', 'x.wav'))
            run = run_pipe(host.avi, '--raw-bgr24', '--wav', wav)
            self.assertEqual((run.code, run.out), (EXIT_OUTPUT_FAILED, b''), run.err)
            # ERROR_PATH_NOT_FOUND, in Windows' words and by number.
            self.assertTrue(run.message().startswith('zvpipe: cannot write %s: ' % wav), run.err)
            self.assertTrue(run.message().endswith('(error 3)'), run.err)

    def read_then(self, host, frames, act):
        """Reads `frames` frames from zvpipe, does `act` to the host, then reads
        the rest; returns the run with everything read."""
        frame = host.width * host.height * 3
        with tempfile.TemporaryFile() as errors:
            pipe = subprocess.Popen(zvpipe_command(host.avi, ['--raw-bgr24']),
                                    stdout=subprocess.PIPE, stderr=errors,
                                    stdin=subprocess.DEVNULL, env=kit.ENV)
            out = pipe.stdout.read(frames * frame)
            act()
            out += pipe.stdout.read()
            pipe.stdout.close()
            code = pipe.wait(TIMEOUT)
            errors.seek(0)
            return Run(code, out, errors.read(), 0)

    def test_host_stops_after_20_frames(self):
        # Both leave the host serving no more: its run ended (Ctrl-C) or its
        # process died. zvpipe has fetched a few frames ahead of the reader.
        cases = [('the run ends', Host.stop), ('the host process dies', Host.kill)]
        for name, act in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                host = Host(folder, 'stopping', 64, 48, 300).start()
                try:
                    run = self.read_then(host, 20, lambda: act(host))
                finally:
                    host.kill()
                self.assertEqual(run.code, EXIT_HOST_STOPPED, run.err)
                frames = len(run.out) // (64 * 48 * 3)
                self.assertTrue(20 <= frames < 300, frames)
                self.assertIn('stopped serving at frame %d' % frames, run.lines[-2])
                self.assertIn('the %d frames before it went out' % frames, run.lines[-2])
                self.assertEqual(run.message(), incomplete_line(frames, 300, EXIT_HOST_STOPPED))
                self.assert_whole_frames(run.out, frames)
                if act is Host.kill:
                    # A run that ends normally takes the codec registration
                    # that the killed one left behind with it.
                    Host(folder, 'cleanup', 8, 8, 1).write_only()

    def test_null_device_takes_the_whole_run(self):
        # A character device that is no console: how a user times a run.
        with tempfile.TemporaryDirectory() as folder, Host(folder, 'timed', 64, 48, 30) as host:
            result = subprocess.run(zvpipe_command(host.avi, ['--raw-bgr24']),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL, env=kit.ENV, timeout=TIMEOUT)
            run = Run(result.returncode, b'', result.stderr, 0)
            self.assertEqual(run.code, EXIT_DONE, run.err)
            self.assertNotIn('console', run.err)
            self.assertIn('frame 30/30', run.message())

    def test_reader_closes_early_with_a_wav(self):
        # The WAV file is written whole before the first frame; the note says
        # how far it reaches past the frames that went out.
        with tempfile.TemporaryDirectory() as folder, Host(folder, 'early', 64, 48, 300) as host:
            wav = os.path.join(folder, 'early.wav')
            reader = ['ffmpeg', '-v', 'error'] + raw_input_options(64, 48, 'bgr') + [
                '-i', '-', '-frames:v', '10', '-f', 'framemd5', '-']
            run, _ = pipe_into(host.avi, ['--raw-bgr24', '--wav', windows_path(wav),
                                          '--start', '50', '--count', '200'], reader)
            self.assertEqual(run.code, EXIT_READER_CLOSED, run.err)
            sent = int(run.err.split('the reader closed the pipe after ')[1].split()[0])
            audio = 200 * SCALE / RATE
            self.assertIn('holds %.3f s of audio, for frames 50 to 249; %d frames (%.3f s) went '
                          'out, so the audio runs %.3f s past the last frame sent'
                          % (audio, sent, sent * SCALE / RATE, audio - sent * SCALE / RATE),
                          run.lines[-2])
            self.assertEqual(run.message(), incomplete_line(sent, 200, EXIT_READER_CLOSED))
            megabytes = (audio_at(250) - audio_at(50)) / 1048576
            self.assertIn('zvpipe: writing the WAV file: %.1f of %.1f MB' % (megabytes, megabytes),
                          run.err)

    def test_reader_closes_after_10_frames(self):
        with tempfile.TemporaryDirectory() as folder, Host(folder, 'long', 64, 48, 300) as host:
            reader = ['ffmpeg', '-v', 'error'] + raw_input_options(64, 48, 'bgr') + [
                '-i', '-', '-frames:v', '10', '-f', 'framemd5', '-']
            run, out = pipe_into(host.avi, ['--raw-bgr24'], reader)
            self.assertEqual(run.code, EXIT_READER_CLOSED, run.err)
            self.assertIn('the reader closed the pipe after', run.lines[-2])
            self.assertTrue(run.message().startswith('zvpipe: 【未完了】300 フレームのうち '),
                            run.err)
            self.assertEqual(len([l for l in out.splitlines() if not l.startswith(b'#')]), 10)
            # The host serves on, for the next reader.
            again = run_pipe(host.avi, '--raw-bgr24', '--quiet', '--count', '3')
            self.assertEqual(again.code, EXIT_DONE, again.err)
            self.assert_whole_frames(again.out, 3)


if __name__ == '__main__':
    kit.configure(sys.argv[1], sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
