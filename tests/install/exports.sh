#!/bin/sh
# The shared library exports the C interface only, and every function the C headers declare.
# Usage: exports.sh <libbrivane.so> <source-dir>
set -eu
lib=$1
src=$2
exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TWVDBR]$/ { print $3 }' | sort)
other=$(printf '%s\n' "$exported" | grep -v -E '^(ipasir_|brivane_)' || true)
if [ -n "$other" ]; then
    echo "exported beyond the C interface:"
    printf '%s\n' "$other"
    exit 1
fi
declared=$(cat "$src/core/ipasir.h" "$src/core/brivane.h" | grep -o -E '\b(ipasir|brivane)_[a-z_]+ *\(' | tr -d ' (' | sort -u)
missing=$(printf '%s\n' "$declared" | while read -r f; do printf '%s\n' "$exported" | grep -qx "$f" || echo "$f"; done)
if [ -n "$missing" ]; then
    echo "declared but not exported:"
    printf '%s\n' "$missing"
    exit 1
fi
echo "$(printf '%s\n' "$exported" | wc -l) symbols exported, all of the C interface"
