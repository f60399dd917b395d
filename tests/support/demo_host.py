"""What the tests that drive the 64-bit build's programs from the Linux side
share: Wine's environment for them, the reference host serving the demo
project, the demo frames as the host renders them, and ffmpeg's conversion of
those frames that the product's YUV is held against.

configure(BIN_DIR, SOURCE_DIR) first; then BIN_DIR and ENV name the programs'
folder and their environment.
"""
import os
import signal
import struct
import subprocess
import time

BIN_DIR = ''
SOURCE_DIR = ''
WINE = os.environ.get('ZV_WINE', '/usr/lib/wine/wine64')
ENV = None
TIMEOUT = 120  # no single program may take longer: a hang fails the test
RATE, SCALE = 30000, 1001
# ffmpeg's conversion that the product's YUV is held against (colour/colour_rules.h).
SWS_FLAGS = 'area+accurate_rnd+full_chroma_int'


def configure(bin_dir, source_dir):
    global BIN_DIR, SOURCE_DIR, ENV
    BIN_DIR, SOURCE_DIR = bin_dir, source_dir
    ENV = wine_environment()


def wine_environment():
    """The caller's Wine setup (scripts/test.sh), or the same made here."""
    if os.environ.get('WINEPREFIX'):
        return dict(os.environ)
    script = '. "%s/scripts/wine-env.sh" && zv_wine_env "%s" && env -0' % (
        SOURCE_DIR, os.path.dirname(BIN_DIR))
    listing = subprocess.run(['bash', '-c', script], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=True).stdout.decode()
    env = dict(item.split('=', 1) for item in listing.split('\0') if '=' in item)
    # Wine's background processes start now, away from any pipe a test reads.
    subprocess.run([WINE, 'cmd.exe', '/c', 'exit'], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return env


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def demo_frame(frame, width, height, order='bgr'):
    """Demo frame `frame` as tools/demo draws it, top row first, unpadded."""
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        row[0::3] = bytes((x + frame * 3) & 255 for x in range(width))
        row[1::3] = bytes([(y + frame * 5) & 255]) * width
        row[2::3] = bytes(((x ^ y) + frame * 7) & 255 for x in range(width))
        if y == 0 and width * 3 >= 4:
            row[0:4] = struct.pack('<i', frame)
        if order == 'rgb':
            row[0::3], row[2::3] = row[2::3], row[0::3]
        rows.append(bytes(row))
    return b''.join(reversed(rows))


def demo_frames(first, count, width, height, order='bgr'):
    return b''.join(demo_frame(f, width, height, order) for f in range(first, first + count))


class Host:
    """zvhost serving the demo project through the real plug-in. Its reference
    AVI stays on disk after the run."""

    def __init__(self, folder, name, width=64, height=48, frames=30, options=()):
        self.avi = os.path.join(folder, name + '.avi')
        self.log = os.path.join(folder, name + '.log')
        self.width, self.height, self.frames = width, height, frames
        self.command = [WINE, os.path.join(BIN_DIR, 'zvhost.exe'), '--output',
                        windows_path(self.avi), '--width', str(width), '--height', str(height),
                        '--frames', str(frames)] + list(options)
        self.process = None

    def write_only(self):
        """Writes the reference AVI and ends the run at once."""
        with open(self.log, 'wb') as log:
            status = subprocess.run(self.command + ['--serve-seconds', '0'], stdout=log,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                    env=ENV, timeout=TIMEOUT).returncode
        assert status == 0, open(self.log, errors='replace').read()
        return self

    def start(self):
        log = open(self.log, 'wb')
        self.process = subprocess.Popen(self.command, stdout=log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, env=ENV)
        log.close()
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and self.process.poll() is None:
            with open(self.log, 'rb') as f:
                if b'serving the frames' in f.read():
                    return self
            time.sleep(0.05)
        self.kill()
        raise AssertionError('the host did not serve:\n' + open(self.log, errors='replace').read())

    def stop(self):
        """Ctrl-C: the host ends the run and the plug-in releases everything."""
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(TIMEOUT)
            except subprocess.TimeoutExpired:
                self.kill()
                raise

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def raw_input_options(width, height, order):
    return ['-f', 'rawvideo', '-pix_fmt', order + '24', '-s', '%dx%d' % (width, height),
            '-framerate', '%d/%d' % (RATE, SCALE)]


def ffmpeg_yuv(raw, width, height, pix_fmt, matrix, full):
    scale = 'scale=out_color_matrix=bt%s:out_range=%s:flags=%s,format=%s' % (
        matrix, 'pc' if full else 'tv', SWS_FLAGS, pix_fmt)
    return subprocess.run(['ffmpeg', '-v', 'error'] + raw_input_options(width, height, 'bgr') +
                          ['-i', '-', '-vf', scale, '-f', 'rawvideo', '-'], input=raw,
                          stdout=subprocess.PIPE, check=True, timeout=TIMEOUT).stdout
