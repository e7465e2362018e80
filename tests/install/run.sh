#!/bin/sh
# Installs a build into a temporary prefix and builds small consumers against it: through the
# CMake package (shared, static, C++), through pkg-config (C, shared), and imports the Python
# module from the installed tree without BRIVANE_LIBRARY.
# Usage: run.sh <build-dir> <source-dir>
set -eu
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name brivane.pc)
libdir=$(dirname "$(dirname "$pc")")

cmake -S "$src/tests/install" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/client_shared"
"$work/cmake/client_static"
"$work/cmake/client_cxx"

if command -v pkg-config >/dev/null; then
    export PKG_CONFIG_PATH="$(dirname "$pc")"
    cc -o "$work/client_pc" "$src/tests/install/client.c" $(pkg-config --cflags --libs brivane) -Wl,-rpath,"$libdir"
    "$work/client_pc"
else
    echo "pkg-config not installed: the pkg-config consumer is skipped"
fi

if command -v python3 >/dev/null; then
    site=$(dirname "$(find "$prefix" -name __init__.py -path '*brivane*')")
    env -u BRIVANE_LIBRARY PYTHONPATH="$(dirname "$site")" python3 -c '
import sys, brivane
path = brivane.library_path()
assert path.startswith(sys.argv[1]), path
with brivane.Solver([[1, 2], [-1]]) as s:
    assert s.solve() is True and s.value(2) is True
    assert s.solve([-2]) is False and s.core() == [-2]
print("python", path)
' "$prefix"
else
    echo "python3 not installed: the Python import is skipped"
fi
