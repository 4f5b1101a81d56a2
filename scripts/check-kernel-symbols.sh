#!/usr/bin/env bash
# Checks that the engine's kernel sets share no code: each instruction-set file
# (engine/kernels/Set*.cpp) is compiled here without optimisation, where the linker would keep one
# copy of any inline function or template instantiation two of them define, and fails when one of
# them defines an external symbol outside its own namespace (kernelsets::<set>::) or one that
# another defines too. Only the exception-handling personality's reference is expected in all.
set -euo pipefail
cd "$(dirname "$0")/.."

compiler="${CXX:-c++}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Sources include by folder ("engine/..."), as in the build.
mkdir -p "$work/include"
ln -s "$PWD/engine" "$work/include/engine"

expected='^DW\.ref\.__gxx_personality_v0$'
status=0
objects=()
for source in engine/kernels/Set*.cpp; do
    name="$(basename "$source" .cpp)"
    set_name="$(echo "${name#Set}" | tr '[:upper:]' '[:lower:]')"
    object="$work/$name.o"
    "$compiler" -std=c++17 -O0 -I "$work/include" -c "$source" -o "$object"
    nm -C --defined-only --extern-only "$object" | cut -c 20- | sort -u > "$work/$name.symbols"
    objects+=("$name")

    count="$(grep -c -v -E "$expected" "$work/$name.symbols" || true)"
    outside="$(grep -v -E "$expected" "$work/$name.symbols" | grep -v -F "kernelsets::$set_name::" || true)"
    if [[ -n "$outside" ]]; then
        echo "FAILED: $source defines symbols outside kernelsets::$set_name::"
        echo "$outside" | sed 's/^/    /'
        status=1
    else
        echo "$source: $count external symbols, all in kernelsets::$set_name::"
    fi
done

if [[ "${#objects[@]}" -lt 2 ]]; then
    echo "FAILED: fewer than two kernel-set files under engine/kernels"
    exit 1
fi

for ((i = 0; i < ${#objects[@]}; ++i)); do
    for ((j = i + 1; j < ${#objects[@]}; ++j)); do
        a="${objects[i]}" b="${objects[j]}"
        shared="$(comm -12 "$work/$a.symbols" "$work/$b.symbols" | grep -v -E "$expected" || true)"
        if [[ -n "$shared" ]]; then
            echo "FAILED: $a and $b both define"
            echo "$shared" | sed 's/^/    /'
            status=1
        fi
    done
done

[[ "$status" == 0 ]] && echo "kernel sets: no symbol defined by two instruction-set objects"
exit "$status"
