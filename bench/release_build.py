"""The Release build of shiftdiv in build-bench/ that the benches run, made
or brought up to date (cmake configure and build of the shiftdiv target)."""
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")


def shiftdiv():
    """The path of build-bench/shiftdiv, built from this tree."""
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DSHIFTDIV_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", "4", "--target", "shiftdiv"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, "shiftdiv")
