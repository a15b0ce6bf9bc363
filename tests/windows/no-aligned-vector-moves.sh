#!/usr/bin/env bash
# MinGW-w64 GCC spills AVX registers to a stack it does not align to 32 or 64 bytes (GCC bug 54412): an
# aligned vector move there crashes on Windows only. The build turns them all into unaligned moves;
# this checks the built Windows binary holds none.
#   no-aligned-vector-moves.sh <objdump> <binary>
set -euo pipefail
objdump=$1 binary=$2
[ -e "$binary" ] || { echo "missing: $binary (tools/build-windows.sh builds it)"; exit 77; }
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
"$objdump" -d "$binary" > "$listing"
wide=$(grep -cE '%[yz]mm' "$listing" || true)
aligned=$(grep -E 'vmova(ps|pd)|vmovdqa' "$listing" | grep -cE '%[xyz]mm' || true)
echo "$wide instructions on 256- or 512-bit registers, $aligned aligned vector moves"
[ "$wide" -gt 0 ] || { echo "FAILED: no AVX kernels in the binary"; exit 1; }
[ "$aligned" -eq 0 ] || { grep -E 'vmova(ps|pd)|vmovdqa' "$listing" | head; echo "FAILED: aligned vector moves"; exit 1; }
