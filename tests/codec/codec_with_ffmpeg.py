#!/usr/bin/env python3
"""The codec's own output of every format, read by an independent decoder:
zvclient decodes the reference AVI through the codec into each VfW format
while the reference host serves the demo project, and ffmpeg reads the images
as the rawvideo pixel format of the same layout. Every sample must lie within
1 of ffmpeg's own conversion of the same RGB frame (the scale filter with the
same matrix and range, colour/colour_rules.h), and the RGB formats must be the
frame itself; the worst difference and the PSNR of each are printed.

usage: codec_with_ffmpeg.py BIN_DIR SOURCE_DIR
"""
import math
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import demo_host as kit  # noqa: E402
from demo_host import TIMEOUT, WINE, Host, demo_frames, ffmpeg_yuv, windows_path  # noqa: E402

# VfW format: how ffmpeg reads it (pixel format, filters to its own layout)
# and the pixel format of that layout. The Y, V, U formats are read as their
# Y, U, V namesakes and the planes swapped back (the shuffle adds an alpha
# plane, which the format drops); RGB rows come bottom-up.
READERS = {
    'RGB24': ('bgr24', 'vflip', 'bgr24'),
    'RGB32': ('bgr0', 'vflip,format=bgr24', 'bgr24'),
    'YUY2': ('yuyv422', None, 'yuyv422'),
    'UYVY': ('uyvy422', None, 'uyvy422'),
    'YV12': ('yuv420p', 'shuffleplanes=0:2:1,format=yuv420p', 'yuv420p'),
    'I420': ('yuv420p', None, 'yuv420p'),
    'IYUV': ('yuv420p', None, 'yuv420p'),
    'NV12': ('nv12', None, 'nv12'),
    'YV16': ('yuv422p', 'shuffleplanes=0:2:1,format=yuv422p', 'yuv422p'),
    'YV24': ('yuv444p', 'shuffleplanes=0:2:1,format=yuv444p', 'yuv444p'),
}
FRAMES = (0, 7, 13)


def decode(host, folder, name, environment):
    """The codec's images of FRAMES in format `name`, as zvclient received them."""
    raw = os.path.join(folder, name + '.raw')
    result = subprocess.run([WINE, os.path.join(kit.BIN_DIR, 'zvclient.exe'),
                             windows_path(host.avi), '--icdecompress', '--format', name,
                             '--frames', ','.join(map(str, FRAMES)), '--raw', windows_path(raw)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, env=dict(kit.ENV, **environment),
                            timeout=TIMEOUT)
    assert result.returncode == 0, result.stdout.decode(errors='replace')
    with open(raw, 'rb') as f:
        return f.read()


def ffmpeg_reads(data, name, width, height):
    """What ffmpeg makes of the codec's images: its own layout of the format."""
    pix_fmt, filters, _ = READERS[name]
    command = ['ffmpeg', '-v', 'error', '-f', 'rawvideo', '-pix_fmt', pix_fmt, '-s',
               '%dx%d' % (width, height), '-i', '-']
    if filters:
        command += ['-vf', filters]
    # Passthrough: the images as read, none repeated to fill a frame rate.
    command += ['-fps_mode', 'passthrough', '-f', 'rawvideo', '-']
    return subprocess.run(command, input=data, stdout=subprocess.PIPE, check=True,
                          timeout=TIMEOUT).stdout


def worst_and_psnr(mine, reference):
    worst = max((abs(a - b) for a, b in zip(mine, reference)), default=0)
    squares = sum((a - b) * (a - b) for a, b in zip(mine, reference))
    psnr = math.inf if squares == 0 else 10 * math.log10(255 * 255 * len(mine) / squares)
    return worst, psnr


class CodecOutputThroughFfmpeg(unittest.TestCase):
    def test_every_format_matches_ffmpegs_conversion(self):
        cases = [  # width, height, the application's environment, matrix, full range
            (64, 48, {}, '601', False),
            (32, 720, {}, '709', False),
            (64, 48, {'ZELVANOOR_MATRIX': '709', 'ZELVANOOR_RANGE': 'full'}, '709', True),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for width, height, environment, matrix, full in cases:
                rgb = b''.join(demo_frames(f, 1, width, height) for f in FRAMES)
                references = {}
                with Host(folder, 'ffmpeg%dx%d' % (width, height), width, height, 20) as host:
                    for name, (_, _, layout) in READERS.items():
                        with self.subTest(size=(width, height), matrix=matrix, full=full,
                                          format=name):
                            read = ffmpeg_reads(decode(host, folder, name, environment), name,
                                                width, height)
                            if layout not in references:
                                references[layout] = rgb if layout == 'bgr24' else ffmpeg_yuv(
                                    rgb, width, height, layout, matrix, full)
                            reference = references[layout]
                            self.assertEqual(len(read), len(reference), 'ffmpeg read '
                                             'another number of frames or another size')
                            worst, psnr = worst_and_psnr(read, reference)
                            print('  %dx%d BT.%s %s %-5s worst %d, PSNR %s dB' % (
                                width, height, matrix, 'full' if full else 'limited', name,
                                worst, 'inf' if psnr == math.inf else '%.1f' % psnr))
                            self.assertLessEqual(worst, 0 if layout == 'bgr24' else 1)


if __name__ == '__main__':
    kit.configure(sys.argv[1], sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
