"""The program with the next patch version, for the update tests.

The build folder makes it (the target brindlemoor_next_version) from this build's program
with the version and the web UI made again. Run as a test of its own, it is built beside
the other tests, before the update tests take the local service's ports; the update tests
call it again, which then only checks that nothing changed.
"""
import os
import subprocess
import sys

BUILD_DIR = os.environ.get("BRINDLEMOOR_BUILD_DIR", "")
NEXT_VERSION = os.environ.get("BRINDLEMOOR_NEXT_VERSION", "")
NEXT_PROGRAM = os.environ.get("BRINDLEMOOR_NEXT_PROGRAM", "")


def build_next_version():
    """Builds the newer program; returns (program, version)."""
    if not (BUILD_DIR and NEXT_VERSION and NEXT_PROGRAM):
        raise AssertionError("BRINDLEMOOR_BUILD_DIR, BRINDLEMOOR_NEXT_VERSION and BRINDLEMOOR_NEXT_PROGRAM "
                             "name the newer build: run this through ctest")
    made = subprocess.run(["cmake", "--build", BUILD_DIR, "--target", "brindlemoor_next_version"],
                          capture_output=True, text=True, timeout=800)
    assert made.returncode == 0, made.stdout[-4000:] + made.stderr[-4000:]
    return NEXT_PROGRAM, NEXT_VERSION


if __name__ == "__main__":
    try:
        program, version = build_next_version()
    except AssertionError as e:
        sys.exit(str(e))
    print(f"built {version}: {program}")
