"""This source tree built again with the next patch version, for the update tests.

Run on its own (`python3 next_version.py`) it builds into BRINDLEMOOR_NEXT_BUILD_DIR, so
that the test run can make it beside the other tests, before the update tests take the
local service's ports; the update tests call it again, which then only checks that
nothing changed.
"""
import os
import re
import shutil
import subprocess
import sys

from harness import PROGRAM_VERSION, REPO, VERSION_FILE

NEXT_BUILD_DIR = os.environ.get("BRINDLEMOOR_NEXT_BUILD_DIR", "")


def bump(version):
    major, minor, patch = (int(part) for part in version.split("."))
    return f"{major}.{minor}.{patch + 1}"


# The one place the program's version is written, and the pattern that finds it there.
VERSION_PLACE = os.path.relpath(VERSION_FILE, REPO)
VERSION_PATTERN = r'("version":\s*")(\d+\.\d+\.\d+)'
SKIPPED = {".git", "node_modules", "dist", ".out", "__pycache__"}


def build_next_version(folder):
    """This source tree built with the next patch version; returns (program, version)."""
    version = bump(PROGRAM_VERSION)
    source = os.path.join(folder, "source")
    wanted = set()
    for top, dirs, files in os.walk(REPO):
        rel_top = os.path.relpath(top, REPO)
        dirs[:] = [d for d in dirs if d not in SKIPPED and not (rel_top == "." and d.startswith("build"))]
        for name in files:
            rel = os.path.normpath(os.path.join(rel_top, name))
            wanted.add(rel)
            with open(os.path.join(top, name), "rb") as f:
                data = f.read()
            if rel == VERSION_PLACE:
                data, count = re.subn(VERSION_PATTERN.encode(), rb"\g<1>" + version.encode(), data)
                assert count == 1, f"the version in {rel}"
            target = os.path.join(source, rel)
            try:
                with open(target, "rb") as f:
                    if f.read() == data:
                        continue  # unchanged: the build keeps what it made of it
            except OSError:
                os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
            shutil.copymode(os.path.join(top, name), target)
    for top, dirs, files in os.walk(source):
        dirs[:] = [d for d in dirs if d not in SKIPPED]
        for name in files:
            rel = os.path.relpath(os.path.join(top, name), source)
            if rel not in wanted:
                os.remove(os.path.join(top, name))
    for shared in ("web/node_modules",):
        link = os.path.join(source, shared)
        if not os.path.islink(link):
            os.symlink(os.path.join(REPO, shared), link)
    build = os.path.join(folder, "build")
    # A build for the tests: the updated program is driven with the run's own key as well.
    # It only has to start and show its version, so it is built without optimisation or
    # debug information: less to compile, and a fifth of the size to serve and verify.
    subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=",
                    "-DBRINDLEMOOR_TEST_OVERRIDES=ON"],
                   check=True, capture_output=True, timeout=300)
    made = subprocess.run(["cmake", "--build", build, "--target", "brindlemoor", "-j", "4"],
                          capture_output=True, text=True, timeout=1200)
    assert made.returncode == 0, made.stdout[-4000:] + made.stderr[-4000:]
    return os.path.join(build, "src", "brindlemoor"), version


if __name__ == "__main__":
    if not NEXT_BUILD_DIR:
        sys.exit("BRINDLEMOOR_NEXT_BUILD_DIR must name a folder for the newer build")
    os.makedirs(NEXT_BUILD_DIR, exist_ok=True)
    program, version = build_next_version(NEXT_BUILD_DIR)
    print(f"built {version}: {program}")
