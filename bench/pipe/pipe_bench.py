#!/usr/bin/env python3
"""Pipe benchmark: zvpipe's throughput at 1080p against a program writing the
same bytes from memory into the same kind of pipe (a Wine process's standard
output read by a Linux process), raw and Y4M 4:2:0, and the exchange alone,
in one run; the codec decoding into every output format while the same host
serves; then the conversions against RGB24's copy of a frame. Prints figures;
asserts nothing.

usage: pipe_bench.py BIN_DIR [ROUNDS]
Run by scripts/bench.sh, which provides the Wine prefix, the display and a
persistent wineserver.
"""
import os
import resource
import signal
import statistics
import subprocess
import sys
import tempfile
import time

WINE = '/usr/lib/wine/wine64'
WIDTH, HEIGHT, FRAMES = 1920, 1080, 60
FORMATS = (('raw BGR24', 'raw', ['--raw-bgr24'], WIDTH * HEIGHT * 3),
           ('Y4M 4:2:0', 'y4m420', ['--y4m', '--chroma', '420'], 6 + WIDTH * HEIGHT * 3 // 2))


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def start_host(bin_dir, folder):
    """zvhost serving FRAMES prerendered 1080p frames; returns it once it serves."""
    log_path = os.path.join(folder, 'host.log')
    avi = os.path.join(folder, 'bench.avi')
    log = open(log_path, 'wb')
    host = subprocess.Popen([WINE, os.path.join(bin_dir, 'zvhost.exe'), '--output',
                             windows_path(avi), '--width', str(WIDTH), '--height', str(HEIGHT),
                             '--frames', str(FRAMES), '--prerender', '--no-audio'],
                            stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline and host.poll() is None:
        with open(log_path, 'rb') as f:
            if b'serving the frames' in f.read():
                return host, avi
        time.sleep(0.1)
    host.kill()
    sys.exit('pipe_bench: the host did not start serving:\n' + open(log_path, errors='replace').read())


def stop_host(host):
    host.send_signal(signal.SIGINT)  # Ctrl-C: the host ends the run cleanly
    try:
        host.wait(60)
    except subprocess.TimeoutExpired:
        host.kill()


def process_cpu(pid):
    """CPU seconds a process has used so far (user and system), from /proc."""
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def wineserver_pid():
    """The wineserver of this prefix (other prefixes have their own)."""
    prefix = ('WINEPREFIX=' + os.environ.get('WINEPREFIX', '')).encode()
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/comm' % entry) as f:
                    if f.read().strip() not in ('wineserver', 'wineserver64'):
                        continue
                with open('/proc/%s/environ' % entry, 'rb') as f:
                    if prefix in f.read().split(b'\0'):
                        return int(entry)
            except OSError:
                pass
    return None


PARTIES = ('writer', 'reader', 'host', 'wineserver')


def cpu_now(writer_pid, host_pid, server_pid):
    """CPU seconds so far of each of PARTIES (a writer that has ended but is
    not yet waited for still shows its own)."""
    mine = resource.getrusage(resource.RUSAGE_SELF)
    return (process_cpu(writer_pid), mine.ru_utime + mine.ru_stime, process_cpu(host_pid),
            process_cpu(server_pid) if server_pid else 0.0)


class Pass:
    """One pass through the pipe: frames per second, and the CPU time per
    frame that each party spent on it, over the same stretch."""

    def __init__(self, fps, frames, before, after):
        self.fps = fps
        self.cpu = {party: (a - b) / frames for party, a, b in zip(PARTIES, after, before)}


def measure(command, frame_bytes, expected_bytes, host_pid, server_pid):
    """Frames per second through the pipe and each party's CPU time per frame,
    from the end of the first frame to the end of the stream, so that
    start-up costs count for nobody."""
    buffer = bytearray(1 << 20)
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    total, mark, start = 0, None, None
    with open(process.stdout.fileno(), 'rb', buffering=0, closefd=False) as stream:
        while True:
            n = stream.readinto(buffer)
            if not n:
                break
            total += n
            if start is None and total >= frame_bytes:
                start, mark = time.perf_counter(), total
                before = cpu_now(process.pid, host_pid, server_pid)
    end = time.perf_counter()
    # The writer has closed its end; give it the moment to exit, unreaped.
    os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
    after = cpu_now(process.pid, host_pid, server_pid)
    status = process.wait()
    if status != 0 or total != expected_bytes:
        sys.exit('pipe_bench: %s ended with %d after %d of %d bytes' %
                 (command[1], status, total, expected_bytes))
    return Pass((total - mark) / frame_bytes / (end - start), (total - mark) / frame_bytes,
                before, after)


def main():
    bin_dir = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    with tempfile.TemporaryDirectory() as folder:
        host, avi = start_host(bin_dir, folder)
        server = wineserver_pid()
        results = {}
        try:
            for _ in range(rounds):
                for label, name, options, frame_bytes in FORMATS:
                    header = 0 if name == 'raw' else len(
                        'YUV4MPEG2 W1920 H1080 F30000:1001 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n')
                    expected = header + FRAMES * frame_bytes
                    memory = [WINE, os.path.join(bin_dir, 'zvpipebench.exe'), 'write', name,
                              str(WIDTH), str(HEIGHT), str(FRAMES)]
                    pipe = [WINE, os.path.join(bin_dir, 'zvpipe.exe'), windows_path(avi),
                            '--quiet'] + options
                    results.setdefault((label, 'memory'), []).append(
                        measure(memory, frame_bytes, expected, host.pid, server))
                    results.setdefault((label, 'zvpipe'), []).append(
                        measure(pipe, frame_bytes, expected, host.pid, server))
                fetch = subprocess.run([WINE, os.path.join(bin_dir, 'zvpipebench.exe'), 'fetch',
                                        windows_path(avi), '1'], stdout=subprocess.PIPE,
                                       stdin=subprocess.DEVNULL, check=True)
                results.setdefault('fetch', []).append(float(fetch.stdout))
            # The codec into every output format, while the same host serves:
            # in order (the host renders ahead) and at random (round trips).
            decode = ''.join(subprocess.run(
                [WINE, os.path.join(bin_dir, 'zvpipebench.exe'), 'decode', windows_path(avi),
                 '15'] + order, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                check=True).stdout.decode() + '\n' for order in ([], ['random']))
        finally:
            stop_host(host)

    print('Pipe throughput at %d x %d: %d frames a pass, %d passes of each, interleaved;'
          % (WIDTH, HEIGHT, FRAMES, rounds))
    print('frames per second read by a Linux process from a Wine process\'s stdout. The')
    print('machine\'s noise only ever slows a pass down, so the best pass is shown beside')
    print('the median.')
    print('  %-12s %12s %12s %8s   %12s %12s %8s' % ('', 'from memory', 'zvpipe', 'ratio',
                                                   'from memory', 'zvpipe', 'ratio'))
    print('  %-12s %34s   %34s' % ('', '---------------- median', '---------------- best'))
    for label, _, _, frame_bytes in FORMATS:
        memory = [p.fps for p in results[(label, 'memory')]]
        pipe = [p.fps for p in results[(label, 'zvpipe')]]
        row = []
        for pick in (statistics.median, max):
            row += [pick(memory), pick(pipe), pick(pipe) / pick(memory)]
        print('  %-12s %12.1f %12.1f %8.2f   %12.1f %12.1f %8.2f' % tuple([label] + row))
    fetch = results['fetch']
    print('  the exchange alone, frame after frame into one buffer (no conversion, no pipe):')
    print('  %-12s %25.1f %34.1f' % ('', statistics.median(fetch), max(fetch)))
    print()
    # Where the frames per second come from: on a machine with fewer free
    # cores than the parties of a pass keep busy, a pass can go no faster than
    # the cores divided by the CPU time all of them spend on one frame.
    cores = os.cpu_count()
    print('CPU time per frame of each party (median of the passes, ms; writer: zvpipe or the')
    print('memory writer; host: the serving zvhost; wineserver: all of Wine\'s server), and the')
    print('frames per second that %d cores could give if nothing else ran:' % cores)
    print('  %-22s' % '' + ''.join('%11s' % p for p in PARTIES) + '%11s %11s %9s' % (
        'sum', 'bound fps', 'measured'))
    for label, _, _, _ in FORMATS:
        for source in ('memory', 'zvpipe'):
            passes = results[(label, source)]
            cpu = [statistics.median(p.cpu[party] for p in passes) for party in PARTIES]
            total = sum(cpu)
            print('  %-22s' % ('%s, %s' % (label, 'from memory' if source == 'memory' else
                                          'zvpipe')) +
                  ''.join('%11.2f' % (1e3 * c) for c in cpu) +
                  '%11.2f %11.1f %9.1f' % (1e3 * total, cores / total,
                                           statistics.median(p.fps for p in passes)))
    print()
    print(decode.replace('\r', ''))
    sys.stdout.flush()
    subprocess.run([WINE, os.path.join(bin_dir, 'zvpipebench.exe'), 'convert', str(WIDTH),
                    str(HEIGHT), '40'], stdin=subprocess.DEVNULL, check=True)


if __name__ == '__main__':
    main()
