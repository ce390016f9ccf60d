#!/usr/bin/env python3
"""Plants the faults of bench/planted_faults.py, one at a time, and tells
which of them the tests catch:

    bench/plant_faults.py [--only NAME,...] [--wine] [--rev REV] [--jobs N] [--list]

For each fault it copies the tree into build-faults/tree (the files of the
working tree that git knows or would add, or those of REV; never the files
themselves), changes the one text of the fault there, builds incrementally
in build-faults/build (kept between faults and between runs), runs the
CTest tests of the fault's regular expression, and puts the text back.  A
fault is
  caught         some test failed, and failed again when run once more
                 (the emulators' tests keep their timing only on a quiet
                 machine: a failure that does not come again is no catch);
  survived       every test passed;
  flaky          a test failed once and then passed;
  did not build  the build failed with the fault in;
  not run        every test was skipped, or the regular expression named
                 none; stale: the text to change is not in the file once.
Before the faults it builds the tree as it is and runs every test named,
so that a test that fails without any fault is known.

--only picks faults by name (or a start of one); --wine also plants the
faults whose tests are the Windows build's under wine (a mingw build in
build-faults/windows, a wine prefix of its own); --list prints the faults.
It prints a table at the end and exits 1 where a fault survived.  It is no
part of CI.
"""
import argparse
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "bench"))

import planted_faults  # noqa: E402


def run(cmd, **kwargs):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          **kwargs)


def source_files(rev):
    """The tree's files as {path: (bytes, mode)}."""
    files = {}
    if rev:
        data = subprocess.run(["git", "-C", TOP, "archive", "--format=tar", rev], check=True,
                              stdout=subprocess.PIPE).stdout
        with tempfile.TemporaryFile() as f:
            f.write(data)
            f.seek(0)
            with tarfile.open(fileobj=f) as tar:
                for member in tar.getmembers():
                    if member.isfile():
                        files[member.name] = (tar.extractfile(member).read(), member.mode)
        return files
    names = subprocess.run(["git", "-C", TOP, "ls-files", "-z", "-co", "--exclude-standard"],
                           check=True, stdout=subprocess.PIPE).stdout.split(b"\0")
    for name in names:
        path = os.path.join(TOP, name.decode())
        if name and os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                files[name.decode()] = (f.read(), os.stat(path).st_mode & 0o777)
    return files


def sync(tree, files):
    """Makes tree hold exactly files, writing only what differs (so that
    the build after it is incremental)."""
    for name, (data, mode) in files.items():
        path = os.path.join(tree, name)
        try:
            with open(path, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        os.chmod(path, mode)
    for root, _, names in os.walk(tree):
        for n in names:
            rel = os.path.relpath(os.path.join(root, n), tree)
            if rel not in files:
                os.remove(os.path.join(root, n))


class Build:
    """A build directory of the scratch tree, and how its tests are run."""

    def __init__(self, tree, directory, options, jobs, env=None):
        self.tree, self.directory, self.jobs = tree, directory, jobs
        self.options, self.env = options, env
        self.configured = os.path.exists(os.path.join(directory, "CMakeCache.txt"))

    def build(self):
        if not self.configured:
            out = run(["cmake", "-S", self.tree, "-B", self.directory, "-DBUILD_TESTING=ON"] +
                      self.options, env=self.env)
            if out.returncode != 0:
                return False, out.stdout
            self.configured = True
        out = run(["cmake", "--build", self.directory, "-j%d" % self.jobs], env=self.env)
        return out.returncode == 0, out.stdout

    def test(self, regex):
        """{test: "passed" | "failed" | "skipped"} of the tests regex names."""
        out = run(["ctest", "--test-dir", self.directory, "-R", regex, "-j%d" % self.jobs,
                   "--timeout", "600"], env=self.env)
        results = {}
        for line in out.stdout.splitlines():
            m = re.match(r"\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(.*?)\s+[\d.]+ sec$", line)
            if not m:
                continue
            name, verdict = m.group(1), m.group(2)
            if verdict.startswith("Passed"):
                results[name] = "passed"
            elif "Skipped" in verdict or "Not Run" in verdict:
                results[name] = "skipped"
            else:
                results[name] = "failed"
        return results


def judge(build, fault, baseline_failing):
    first = build.test(fault.tests)
    failed = sorted(t for t, v in first.items() if v == "failed")
    if not first or all(v == "skipped" for v in first.values()):
        return "not run", "no test ran"
    if not failed:
        return "survived", "%d tests passed" % len(first)
    again = build.test("^(%s)$" % "|".join(re.escape(t) for t in failed))
    confirmed = [t for t in failed if again.get(t) == "failed"]
    if not confirmed:
        return "flaky", "failed once, then passed: " + ", ".join(failed)
    known = [t for t in confirmed if t in baseline_failing]
    by = ", ".join(t + (" (fails without the fault too)" if t in known else "")
                   for t in confirmed)
    return ("caught" if len(known) < len(confirmed) else "unsure"), by


def wine_env(work):
    """A wine prefix of our own, with its server started; the environment
    to run the Windows build's tests in."""
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="winedbg.exe=d")
    os.makedirs(env["WINEPREFIX"], exist_ok=True)
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
             "stderr": subprocess.DEVNULL, "env": env}
    subprocess.run(["wineboot", "-i"], **quiet)
    subprocess.run(["wineserver", "-w"], **quiet)
    subprocess.run(["wineserver", "-p"], **quiet)
    subprocess.run(["/usr/lib/wine/wine64", "cmd", "/c", "exit", "0"], **quiet)
    return env


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", default="", help="faults by name or its start, comma-separated")
    parser.add_argument("--wine", action="store_true", help="the Windows build's faults too")
    parser.add_argument("--rev", default="", help="the tree of this commit, not the working one")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--dir", default=os.path.join(TOP, "build-faults"))
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()

    faults = planted_faults.FAULTS
    if args.only:
        wanted = [w for w in args.only.split(",") if w]
        faults = [f for f in faults if any(f.name.startswith(w) for w in wanted)]
    elif not args.wine:
        faults = [f for f in faults if f.build == "linux"]
    if args.list:
        for f in faults:
            print("%-28s %-8s %s\n    %s: %r -> %r\n    tests: %s" % (
                f.name, f.build, f.what, f.file, f.find, f.replace, f.tests))
        return 0
    if not faults:
        print("no fault of that name")
        return 2

    started = time.time()
    tree = os.path.join(args.dir, "tree")
    os.makedirs(tree, exist_ok=True)
    files = source_files(args.rev)
    sync(tree, files)
    builds = {"linux": Build(tree, os.path.join(args.dir, "build"), [], args.jobs)}
    if any(f.build == "windows" for f in faults):
        builds["windows"] = Build(tree, os.path.join(args.dir, "windows"),
                                  ["-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake"],
                                  args.jobs, wine_env(os.path.join(args.dir, "wine")))

    # The tree as it is: it builds, and which of the tests fail without a
    # fault.
    baseline_failing = set()
    for kind, build in builds.items():
        ok, log = build.build()
        if not ok:
            print(log[-3000:])
            print("plant_faults: the tree does not build without a fault (%s)" % kind)
            return 2
        regex = "|".join("(%s)" % f.tests for f in faults if f.build == kind)
        if regex:
            for test, verdict in build.test(regex).items():
                if verdict == "failed":
                    baseline_failing.add(test)
    if baseline_failing:
        print("failing without any fault: " + ", ".join(sorted(baseline_failing)))
    print("baseline: %.0f s" % (time.time() - started))

    rows = []
    for fault in faults:
        begun = time.time()
        path = os.path.join(tree, fault.file)
        with open(path, "rb") as f:
            original = f.read()
        text = original.decode()
        if text.count(fault.find) != 1:
            rows.append((fault, "stale", "the text is in %s %d times" %
                         (fault.file, text.count(fault.find)), 0))
            print("%s: stale" % fault.name)
            continue
        with open(path, "w") as f:
            f.write(text.replace(fault.find, fault.replace))
        try:
            build = builds[fault.build]
            ok, log = build.build()
            if ok:
                verdict, by = judge(build, fault, baseline_failing)
            else:
                errors = [ln for ln in log.splitlines() if "error" in ln]
                verdict, by = "did not build", (errors[0] if errors else "")[:120]
        finally:
            with open(path, "wb") as f:
                f.write(original)
        rows.append((fault, verdict, by, time.time() - begun))
        print("%s: %s (%s) %.0f s" % (fault.name, verdict, by, time.time() - begun), flush=True)
    # The tree built as it is again, so that the next run starts from it.
    for build in builds.values():
        build.build()
    if "windows" in builds:
        subprocess.run(["wineserver", "-k"], env=builds["windows"].env,
                       stderr=subprocess.DEVNULL)

    print("\n| fault | what | result | by | s |\n|---|---|---|---|---|")
    for fault, verdict, by, seconds in rows:
        print("| %s | %s | %s | %s | %.0f |" % (fault.name, fault.what, verdict, by, seconds))
    caught = sum(1 for r in rows if r[1] == "caught")
    print("\n%d of %d caught; %.0f s in all" % (caught, len(rows), time.time() - started))
    return 0 if caught == len(rows) else 1


if __name__ == "__main__":
    sys.exit(main())
