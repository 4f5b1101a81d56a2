#!/usr/bin/env bash
# Runs the engine's FFT, convolver-kernel and sub-block-chain tests on emulated processors that most
# users have and this machine may not be (qemu-user): an AVX2 one without AVX-512 (Haswell) and an
# SSE4.2 one (Nehalem), where the portable set and the baseline clones of every loop run. Each run
# checks that the processor got the expected kernel set (GRAVLOW_EXPECTED_KERNELS) and prints it.
#   usage: scripts/test-emulated-cpus.sh <gravlow_engine_tests executable>
set -euo pipefail

tests="${1:?usage: $0 <gravlow_engine_tests executable>}"
if [[ "$(uname -m)" != x86_64 ]]; then
    echo "emulated processors: not an x86-64 machine, skipped"
    exit 0
fi
qemu="$(command -v qemu-x86_64 || true)"
if [[ -z "$qemu" ]]; then
    echo "FAILED: qemu-x86_64 is missing (package qemu-user, scripts/install-deps.sh)"
    exit 1
fi

# The FFT's sets and choice, the convolver's direct kernels, and the whole chain (its convolvers on
# the set the processor got): minutes under emulation on a free machine, and over half an hour for
# the AVX2 processor on 2 loaded cores (qemu emulates AVX2 far more slowly than SSE).
filter='Fft.*:Fft/FftKernelSet.*:ConvolverKernels.*:SubBlockChain*'

# Both processors at once (each run is one emulated thread); the reports follow in order. A run
# that hangs is ended after a generous limit (seconds) and counts as a failure.
limit="${GRAVLOW_EMULATION_TIMEOUT:-5400}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
runs=(Haswell:avx2 Nehalem:portable)
pids=()
for run in "${runs[@]}"; do
    cpu="${run%%:*}" expected="${run#*:}"
    GRAVLOW_EXPECTED_KERNELS="$expected" timeout --kill-after=60 "$limit" \
        "$qemu" -cpu "$cpu" "$tests" --gtest_filter="$filter" > "$work/$cpu.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!runs[@]}"; do
    cpu="${runs[i]%%:*}" expected="${runs[i]#*:}"
    echo "== emulated $cpu: expects the $expected kernel set"
    # qemu warns about processor features its emulation leaves out; the tests' output stays.
    rc=0
    wait "${pids[i]}" || rc=$?
    if [[ "$rc" -eq 0 ]]; then
        grep -E '^\[   SET    \]|^\[  PASSED  \]|^\[  SKIPPED \]|^\[==========\] [0-9]+ tests' "$work/$cpu.log" || true
    elif [[ "$rc" -eq 124 || "$rc" -eq 137 ]]; then
        grep -v "TCG doesn't support requested feature" "$work/$cpu.log" || true
        echo "FAILED: the engine's tests on an emulated $cpu did not finish within $limit s (ended)"
        status=1
    else
        grep -v "TCG doesn't support requested feature" "$work/$cpu.log" || true
        echo "FAILED: the engine's tests on an emulated $cpu"
        status=1
    fi
    if ! grep -q "runs the $expected kernel set" "$work/$cpu.log"; then
        echo "FAILED: $cpu did not report the $expected kernel set"
        status=1
    fi
done
exit "$status"
