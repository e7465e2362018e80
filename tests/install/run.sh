#!/bin/sh
# Installs a build into a temporary prefix and builds small consumers against it, setting no
# environment variable for them: through the CMake package (a C++ project: the facade over the
# shared and the static library; a C-only project: both libraries), through pkg-config (C,
# shared, with the rpath the README shows), and runs the Python module from a virtual
# environment that is the installation prefix. The installation must hold the public headers
# only.
# Usage: run.sh <build-dir> <source-dir> [python-interpreter]
set -eu
build=$1
src=$2
python=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset BRIVANE_LIBRARY PYTHONPATH LD_LIBRARY_PATH 2>/dev/null || true

# With an interpreter, the prefix is a virtual environment of it, whose own Python then finds
# the module without PYTHONPATH.
prefix=$work/prefix
if [ -n "$python" ] && "$python" -m venv --without-pip "$prefix" >/dev/null 2>&1; then
    venv=yes
else
    venv=no
    mkdir -p "$prefix"
fi

cmake --install "$build" --prefix "$prefix" >/dev/null
headers=$(cd "$prefix/include" && find . -type f | sort | tr '\n' ' ')
if [ "$headers" != "./brivane/brivane.h ./brivane/brivane.hpp ./brivane/ipasir.h " ]; then
    echo "installed headers: $headers"
    exit 1
fi
test -f "$prefix/share/man/man1/brivane.1"
pc=$(find "$prefix" -name brivane.pc)
libdir=$(dirname "$(dirname "$pc")")

cmake -S "$src/tests/install" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/client_cxx"
"$work/cmake/client_cxx_static"
cmake -S "$src/tests/install/c" -B "$work/c" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/c" >/dev/null
"$work/c/client_c_static"
"$work/c/client_c_shared"

if command -v pkg-config >/dev/null; then
    cc -o "$work/client_pc" "$src/tests/install/client.c" $(pkg-config --cflags --libs "$pc") \
        -Wl,-rpath,"$(pkg-config --variable=libdir "$pc")"
    "$work/client_pc"
else
    echo "pkg-config not installed: the pkg-config consumer is skipped"
fi

if [ "$venv" = yes ]; then
    "$prefix/bin/python" -c '
import os, sys, brivane
path = brivane.library_path()
assert os.path.realpath(path).startswith(os.path.realpath(sys.argv[1])), path
assert os.path.basename(path) == "libbrivane.so.1", path
with brivane.Solver([[1, 2], [-1]]) as s:
    assert s.solve() is True and s.value(2) is True
    assert s.solve([-2]) is False and s.core() == [-2]
with brivane.Solver(bootstrap_with=[[1, 2], [-1]]) as s:
    assert s.propagate(assumptions=[-2]) == (False, [])
    assert s.solve_limited() is True and s.get_model() == [-1, 2] and s.get_core() is None
print("python", path)
' "$libdir"
else
    echo "no Python interpreter with venv: the Python module is skipped"
fi

# The module alone, as `pip install ./python` builds it (its backend needs no download), with
# the library named by BRIVANE_LIBRARY.
if [ -n "$python" ] && "$python" -m pip --version >/dev/null 2>&1; then
    PYTHONDONTWRITEBYTECODE=1 "$python" -m pip install --quiet --no-index --disable-pip-version-check \
        --target "$work/pip" "$src/python" 2>&1 | grep -v "as the 'root' user" || true
    (cd "$work" && BRIVANE_LIBRARY="$libdir" PYTHONPATH="$work/pip" "$python" -c '
import sys, brivane
assert brivane.__file__.startswith(sys.argv[1]), brivane.__file__
with brivane.Solver([[1, 2], [-1]]) as s:
    assert s.solve() is True and s.model() == [-1, 2]
print("pip", brivane.__file__, brivane.library_path())
' "$work/pip")
else
    echo "pip not available: the pip-installed module is skipped"
fi
