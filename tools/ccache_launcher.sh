#!/usr/bin/env bash
# Runs a compile through ccache so that clones of the project in other folders share its cache.
# Usage: ccache_launcher.sh <source folder> <build folder> <ccache> <compiler> <arguments>...
#
# ccache makes the paths below the source folder relative (its base folder), but not the paths
# that CMake passes behind -Xclang for precompiled headers. Those lie in the build folder, where
# Ninja runs every compile, and are made relative to the folder the compile runs in: then a
# precompiled header, and every unit compiled with it, is found in the cache by a clone in another
# folder. (Make runs a compile in its target's own folder, below the build folder: only the paths
# below that folder are made relative then.)
#
# A precompiled header from the cache was made in the clone that first compiled it and names
# that clone's files. Should that clone be gone when a unit using the header must be compiled,
# clang refuses the header: the unit is then compiled without it.
set -u
source_dir=$1
build_dir=$2
ccache=$3
shift 3

here=$(pwd)
arguments=()
uses_pch=false
for argument in "$@"; do
    case $argument in
    "$here"/*) argument=${argument#"$here"/} ;;
    -include-pch) uses_pch=true ;;
    esac
    arguments+=("$argument")
done

export CCACHE_BASEDIR=$source_dir
# Include files' times are checked: a header edited while a unit compiles would otherwise be
# stored with the object made from its older text, and every clone would get that object later.
export CCACHE_SLOPPINESS=pch_defines,time_macros
# Depend mode: a miss takes the included files from the compiler's dependency file instead of
# running the preprocessor first, which cost about a second of every compile of a fresh clone.
export CCACHE_DEPEND=true
if [ "$uses_pch" = false ]; then
    exec "$ccache" "${arguments[@]}"
fi

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
if "$ccache" "${arguments[@]}" 2>"$errors"; then
    cat "$errors" >&2
    exit 0
fi
if ! grep -q -e "referenced by AST file" -e "precompiled header" -e "malformed or corrupted AST" "$errors"; then
    cat "$errors" >&2
    exit 1
fi
# Without the header: -Xclang -include-pch -Xclang <file> are left out (the header itself is
# still included by the -include that follows them).
without=()
for ((i = 0; i < ${#arguments[@]}; ++i)); do
    if [ "${arguments[i]}" = "-Xclang" ] && [ "${arguments[i + 1]:-}" = "-include-pch" ]; then
        i=$((i + 3))
        continue
    fi
    without+=("${arguments[i]}")
done
exec "${without[@]}"
