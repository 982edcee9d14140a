#!/bin/sh
# Fails unless a Windows file imports system DLLs only and, when it is a DLL,
# exports exactly OmrS, OmrG and gyqe by their bare names.
#   check_pe_exports.sh OBJDUMP FILE [ALLOWED_DLL]...
set -e
objdump=$1
file=$2
shift 2
dump=$("$objdump" -p "$file")
allowed="kernel32.dll user32.dll msvcrt.dll $(echo "$*" | tr 'A-Z' 'a-z')"
for dll in $(echo "$dump" | awk '/DLL Name:/ {print tolower($3)}'); do
  case " $allowed " in *" $dll "*) ;; *) echo "$file imports $dll"; exit 1 ;; esac
done
case "$file" in
  *.dll)
    got=$(echo "$dump" | awk '/Ordinal\/Name Pointer/ {on=1; next} on && /^\t\[/ {print $NF; next} on {exit}' | sort | tr '\n' ' ')
    [ "$got" = "OmrG OmrS gyqe " ] || { echo "exports: $got"; exit 1; }
    ;;
esac
