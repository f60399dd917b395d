#!/usr/bin/env python3
"""The mutation run: the interleaving checker over each mutant of the
exchange's role files (tests/checker/mutants/*.mutant), one at a time.

For each mutant the current role files (and the headers beside them) go into
a scratch folder, the one change is made there, the checker is rebuilt over
that folder (one configure for the whole run; only what changed is
recompiled) and run with the test command's own bounds, ending at its first
violation. A table of the verdicts follows.

  scripts/mutants.sh              every mutant
  scripts/mutants.sh ID...        only those
  scripts/mutants.sh --check      only that every original text is found
                                  exactly once in the current role files
  scripts/mutants.sh --quick ...  each mutant only under the scenario its
                                  entry names: minutes instead of an hour,
                                  but a mutant that survives it is not shown
                                  to survive the whole checker

An entry may give its scenario a deeper preemption bound ("bound: N") where
the test command cannot afford that depth for the scenario; the mutant is
tried there first.

An entry marked "simplified" names a line that was redundant and is gone:
its original text must not be found (the line has not come back), and it is
not run.

Exits 1 when a mutant marked "caught" survives, or one marked "harmless" is
caught (its argument no longer holds); 2 when the table no longer matches
the code (an original text not found exactly once, or a mutant of a file
the checker does not compile) or a mutant does not build.
"""
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.join(ROOT, "shared")
TABLE = os.path.join(ROOT, "tests", "checker", "mutants")
BUILD = os.path.join(os.environ.get("ZV_BUILD_ROOT", os.path.join(ROOT, "build")), "mutants")
SCRATCH = os.path.join(BUILD, "roles")
RESULTS = os.path.join(BUILD, "results")
CHECKER = os.path.join(BUILD, "checker", "exchange_checker")
# A checker run that goes on this long has hung; the test command's limit.
RUN_LIMIT_S = 1800


class Mutant:
    def __init__(self, ident, path):
        self.ident = ident
        self.path = path
        self.file = ""
        self.expect = ""
        self.scenario = ""
        self.bound = ""  # its scenario's preemption bound, when deeper than the test command's
        self.guarantee = ""
        self.hunks = []  # [original, replacement] pairs, applied in order


def parse(path):
    """One mutant: header fields, then one or more pairs of an original text
    and its replacement, each taken verbatim up to the next marker (or the
    end of the file)."""
    mutant = Mutant(os.path.basename(path)[: -len(".mutant")], path)
    block = None
    field = None
    with open(path, encoding="utf-8") as text:
        for line in text.read().splitlines():
            marker = re.fullmatch(r"--- (original|replacement)", line)
            if marker:
                if marker.group(1) == "original":
                    mutant.hunks.append(["", ""])
                elif not mutant.hunks or block is not mutant.hunks[-1] or mutant.hunks[-1][1]:
                    raise SystemExit(f"{path}: a replacement without its original")
                block = mutant.hunks[-1]
                side = 0 if marker.group(1) == "original" else 1
                continue
            if block is not None:
                block[side] += line + "\n"
                continue
            if line.startswith("#") or not line.strip():
                field = None
                continue
            if line[0].isspace() and field:
                setattr(mutant, field, getattr(mutant, field) + " " + line.strip())
                continue
            name, _, value = line.partition(":")
            field = name.strip()
            if field not in ("file", "expect", "scenario", "bound", "guarantee"):
                raise SystemExit(f"{path}: unknown field {field!r}")
            setattr(mutant, field, value.strip())
    if (mutant.expect not in ("caught", "harmless", "simplified") or not mutant.file
            or not mutant.hunks or not all(original for original, _ in mutant.hunks)):
        raise SystemExit(f"{path}: needs file, expect (caught, harmless or simplified) and an "
                         "original text")
    return mutant


def load_table(wanted):
    mutants = [parse(os.path.join(TABLE, name))
               for name in sorted(os.listdir(TABLE)) if name.endswith(".mutant")]
    if wanted:
        unknown = set(wanted) - {m.ident for m in mutants}
        if unknown:
            raise SystemExit("no mutant " + ", ".join(sorted(unknown)))
        mutants = [m for m in mutants if m.ident in wanted]
    return mutants


def role_sources():
    """The files staged for each mutant: every .cpp the checker compiles from
    the folder it is pointed at, and every header of shared/, so that a
    header can be mutated too. A .cpp the checker takes from shared/ itself
    would never see a mutant, so that is an error, as is a .cpp it names
    that shared/ does not have."""
    with open(os.path.join(ROOT, "tests", "checker", "CMakeLists.txt")) as cmake:
        text = cmake.read()
    unstaged = re.findall(r"\$\{ZELVANOOR_ROOT\}/shared/([\w.]+\.cpp)", text)
    if unstaged:
        raise SystemExit("the checker compiles " + ", ".join(sorted(set(unstaged)))
                         + " from shared/ itself: name it through ${ZELVANOOR_EXCHANGE_SOURCES}"
                         " so that its mutants are staged")
    cpp = sorted(set(re.findall(r"\$\{ZELVANOOR_EXCHANGE_SOURCES\}/([\w.]+\.cpp)", text)))
    missing = [name for name in cpp if not os.path.exists(os.path.join(SHARED, name))]
    if missing:
        raise SystemExit("the checker compiles " + ", ".join(missing) + ", which shared/ lacks")
    headers = [n for n in os.listdir(SHARED) if n.endswith(".h")]
    return cpp + sorted(headers)


def unstaged(mutants):
    """The mutants of a file the checker does not compile: applied to nothing,
    they would survive (or pass --check) without proving anything."""
    staged = set(role_sources())
    return [f"{m.ident}: {m.file} is not among the files the checker compiles from shared/"
            for m in mutants if m.file not in staged]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def rotten(mutants):
    """The mutants whose original text is not found exactly once."""
    found = []
    for mutant in mutants:
        path = os.path.join(SHARED, mutant.file)
        text = read(path) if os.path.exists(path) else ""
        # A line simplified away as redundant must not come back unnoticed.
        wanted = 0 if mutant.expect == "simplified" else 1
        for number, (original, _) in enumerate(mutant.hunks, 1):
            count = text.count(original)
            if count != wanted:
                found.append(f"{mutant.ident}: original text {number} found {count} times in "
                             f"{mutant.file}")
    return found


def write_if_changed(path, text):
    """Rewrites a scratch file only when its text changes, so that the build
    recompiles only what a mutant touched (and what the last one did)."""
    if os.path.exists(path) and read(path) == text:
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def stage_roles(mutant):
    os.makedirs(SCRATCH, exist_ok=True)
    for name in role_sources():
        text = read(os.path.join(SHARED, name))
        if mutant and name == mutant.file:
            for original, replacement in mutant.hunks:
                text = text.replace(original, replacement, 1)
        write_if_changed(os.path.join(SCRATCH, name), text)


def configure():
    if os.path.exists(os.path.join(BUILD, "CMakeCache.txt")):
        return
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    subprocess.run(["cmake", "-S", os.path.join(ROOT, "tests", "native"), "-B", BUILD,
                    "-DCMAKE_BUILD_TYPE=Debug", f"-DZELVANOOR_EXCHANGE_SOURCES={SCRATCH}",
                    # The undefined-behaviour checks stay; the address checks
                    # would make the run several times as long.
                    "-DZELVANOOR_SANITIZERS=undefined", "-DZELVANOOR_NATIVE_OPTIMIZE=-O2"]
                   + generator, check=True, stdout=subprocess.DEVNULL)


def build(log):
    with open(log, "w") as out:
        return subprocess.run(["cmake", "--build", BUILD, "--target", "exchange_checker", "-j",
                               str(os.cpu_count() or 1)], stdout=out, stderr=subprocess.STDOUT
                              ).returncode == 0


def run_checker(arguments, log):
    """Runs the checker; returns (violation line or "", crash text or "")."""
    with open(log, "a") as out:
        out.write("$ exchange_checker " + " ".join(arguments) + "\n")
        out.flush()
        try:
            done = subprocess.run([CHECKER, "--stop-at-first", "1"] + arguments, stdout=out,
                                  stderr=subprocess.STDOUT, timeout=RUN_LIMIT_S)
            code = done.returncode
        except subprocess.TimeoutExpired:
            return "", f"no end within {RUN_LIMIT_S} s"
    text = read(log)
    violation = re.findall(r'^VIOLATION in "([^"]*)" \(([^)]*)\): (.*)$', text, re.M)
    if violation:
        scenario, how, what = violation[-1]
        return f'"{scenario}", {how}: {what}', ""
    if code == 0:
        return "", ""
    crash = re.findall(r"(runtime error: .*|ERROR: AddressSanitizer: \S+)", text)
    return "", crash[-1] if crash else f"exit status {code}"


def short_how(how):
    return how.replace(" preemptions", "").replace("random schedule, seed", "random seed")


def judge(mutant, log, quick):
    """Runs the checker over the built mutant: the scenario named in the table
    first, then every scenario (not in a quick run). Returns (caught, verdict
    text)."""
    first = ["--scenario", mutant.scenario] + (["--bound", mutant.bound] if mutant.bound else [])
    tries = ([first] if mutant.scenario else []) + ([] if quick else [[]])
    for arguments in tries:
        violation, crash = run_checker(arguments, log)
        if violation:
            return True, "caught: " + short_how(violation)
        if crash:
            where = f' in "{mutant.scenario}"' if arguments else ""
            return True, f"caught{where}: the checker failed ({crash})"
    return False, "survived" + (" (quick run: its scenario only)" if quick else "")


def main(argv):
    check_only = "--check" in argv
    quick = "--quick" in argv
    wanted = [a for a in argv if a not in ("--check", "--quick")]
    mutants = load_table(wanted)
    bad = unstaged(mutants) + rotten(mutants)
    if bad:
        print("The mutation table no longer matches the role files:", file=sys.stderr)
        for line in bad:
            print("  " + line, file=sys.stderr)
        return 2
    if check_only:
        print(f"{len(mutants)} mutants, each original text found exactly once")
        return 0
    os.makedirs(RESULTS, exist_ok=True)
    stage_roles(None)
    configure()
    if not build(os.path.join(RESULTS, "unmutated.build.log")):
        print("the checker does not build over the unmutated role files", file=sys.stderr)
        return 2
    rows = []
    status = 0
    started = time.monotonic()
    width = max(len(m.ident) for m in mutants)
    print(f"{'mutant':<{width}}  {'expect':<8}  {'build':>6}  {'run':>7}  verdict", flush=True)
    for mutant in mutants:
        log = os.path.join(RESULTS, mutant.ident + ".log")
        open(log, "w").close()
        begun = time.monotonic()
        if mutant.expect == "simplified":
            rows.append((mutant, "simplified: the code is the mutant"))
            print(f"{mutant.ident:<{width}}  {mutant.expect:<8}  {'':>6}  {'':>7}  "
                  "simplified: the code is the mutant", flush=True)
            continue
        stage_roles(mutant)
        if not build(os.path.join(RESULTS, mutant.ident + ".build.log")):
            caught, verdict = None, "does not build (see " + mutant.ident + ".build.log)"
            built = time.monotonic()
        else:
            built = time.monotonic()
            caught, verdict = judge(mutant, log, quick)
        ended = time.monotonic()
        if caught is None:
            status = 2
        elif caught != (mutant.expect == "caught"):
            status = max(status, 1)
            verdict += "  << expected " + ("caught" if mutant.expect == "caught" else
                                            "to survive")
        rows.append((mutant, verdict))
        print(f"{mutant.ident:<{width}}  {mutant.expect:<8}  {built - begun:5.0f}s  "
              f"{ended - built:6.0f}s  {verdict}", flush=True)
    stage_roles(None)
    total = time.monotonic() - started
    print(f"{len(mutants)} mutants in {total / 60:.1f} min; logs in {RESULTS}")
    with open(os.path.join(RESULTS, "table.md"), "w") as md:
        md.write("| mutant | guarantee it breaks | verdict |\n| --- | --- | --- |\n")
        for mutant, verdict in rows:
            md.write(f"| `{mutant.ident}` | {mutant.guarantee} | {verdict} |\n")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
