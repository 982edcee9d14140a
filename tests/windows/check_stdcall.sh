#!/bin/sh
# The calling convention of a 32-bit markdev.dll, read from its code:
# every return of each export removes exactly the one 4-byte argument
# (ret $0x4, as __stdcall requires). A host program linked against the import
# library must import the bare names the DLL exports (OmrS, not OmrS@4),
# so that linking and GetProcAddress("OmrS") reach the same functions.
#   check_stdcall.sh OBJDUMP NM DLL IMPORT_LIBRARY LINKED_EXE
set -eu
objdump=$1 nm=$2 dll=$3 implib=$4 exe=$5
fail() { echo "FAIL: $*"; exit 1; }

dump=$("$objdump" -p "$dll")
base=$(echo "$dump" | awk '$1 == "ImageBase" {print $2}')
# "[   0] +base[   1] 1530 Export RVA" in the address table; "[   1] OmrG" in
# the name table, whose numbers are ordinals when its heading names a base.
exports=$(echo "$dump" | awk '
  /Export Address Table/ {t = 1; next}
  /Ordinal\/Name Pointer/ {t = 2; byOrdinal = /Ordinal Base/; next}
  t == 1 && /Export RVA/ {gsub(/[][+]/, " "); byIndex[$1] = $4; byOrd[$3] = $4; next}
  t == 2 && /^\t\[/ {gsub(/[][]/, " "); print $NF, (byOrdinal ? byOrd[$1] : byIndex[$1]); next}
  t == 2 {exit}')
[ -n "$exports" ] || fail "no exports in $dll"
names=$(echo "$exports" | awk '{print $1}' | sort | tr '\n' ' ')
[ "$names" = "OmrG OmrS gyqe " ] || fail "exports: $names"

disassembly=$("$objdump" -d --no-show-raw-insn "$dll")
echo "$exports" | while read -r name rva; do
  start=$(printf '%x' $((0x$base + 0x$rva)))
  # The function's code: from its address to the next label.
  body=$(echo "$disassembly" | awk -v a="$start" '
    $0 ~ "^0*" a " <" {on = 1; next}
    on && /^[0-9a-f]+ <.*>:$/ {exit}
    on {print}')
  [ -n "$body" ] || fail "$name: no code at 0x$start"
  rets=$(echo "$body" | grep -E '\sret' || true)
  [ -n "$rets" ] || fail "$name: no return in its code"
  echo "$rets" | grep -vqE 'ret +\$0x4$' && fail "$name returns without removing exactly 4 bytes: $(echo "$rets" | tr -s ' \t' ' ')"
  echo "$name: $(echo "$rets" | wc -l) return(s), each ret \$0x4"
done

# The import library defines the decorated names a 32-bit host refers to.
for f in OmrS OmrG gyqe; do
  "$nm" "$implib" | grep -qE " [TI] __imp__$f@4$" || fail "$implib lacks __imp__$f@4"
  "$nm" "$implib" | grep -qE " T _$f@4$" || fail "$implib lacks _$f@4"
done
# The program linked against it imports the bare names from markdev.dll.
imported=$("$objdump" -p "$exe" | awk '
  /DLL Name:/ {dll = tolower($3); next}
  /^$/ {dll = ""}
  dll == "markdev.dll" && /^\t[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_]/ {print $NF}' | sort | tr '\n' ' ')
[ "$imported" = "$names" ] || fail "$exe imports \"$imported\" from markdev.dll, the DLL exports \"$names\""
echo "$(basename "$exe") imports ${imported% } from markdev.dll: the names it exports"
