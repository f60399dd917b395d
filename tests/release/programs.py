"""Running the programs of a test: Windows ones under wine64, Linux ones as
they are, each with its output in a log file and a time limit, so that no
program can hang the test; and the test's one way of failing."""
import os
import subprocess
import time

WINE = "/usr/lib/wine/wine64"
PROGRAM_TIMEOUT = 300


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def log(text):
    print(text, flush=True)


def winpath(path):
    """A Linux path as Wine's programs see it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def _read_log(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace").replace("\r", "")


def run_program(argv, log_path, cwd, discard_output=False):
    """Status and output (standard output and error) of one program; with
    discard_output, its standard output goes into the null device and only
    its standard error is kept."""
    with open(log_path, "wb") as out:
        try:
            done = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL if discard_output else out,
                                  stderr=out if discard_output else subprocess.STDOUT,
                                  timeout=PROGRAM_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end within %d s" % (argv, PROGRAM_TIMEOUT))
    return done.returncode, _read_log(log_path)


def run_pipeline(left_argv, right_argv, cwd, log_paths):
    """Two programs, the first one's standard output piped into the second;
    each one's status and output (the first one's standard error, the second
    one's standard output and error)."""
    outs = [open(p, "wb") for p in log_paths]
    try:
        left = subprocess.Popen(left_argv, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=outs[0])
        right = subprocess.Popen(right_argv, cwd=cwd, stdin=left.stdout, stdout=outs[1],
                                 stderr=subprocess.STDOUT)
        left.stdout.close()
        deadline = time.time() + PROGRAM_TIMEOUT
        statuses = {}
        for p in (right, left):
            try:
                statuses[p] = p.wait(timeout=max(1, deadline - time.time()))
            except subprocess.TimeoutExpired:
                left.kill()
                right.kill()
                left.wait()
                right.wait()
                raise Failure("%r | %r did not end within %d s" % (left_argv, right_argv, PROGRAM_TIMEOUT))
    finally:
        for f in outs:
            f.close()
    return (statuses[left], _read_log(log_paths[0])), (statuses[right], _read_log(log_paths[1]))
