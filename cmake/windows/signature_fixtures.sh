#!/bin/sh
# signature_fixtures.sh MINISIGN DIR: two key pairs without passwords and
# files signed with them, for the Windows signature tests (read under wine).
set -eu
minisign=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
"$minisign" -G -W -p key.pub -s key.sec >/dev/null
"$minisign" -G -W -p other.pub -s other.sec >/dev/null
printf 'a small release' >small.bin
head -c 300000 /dev/urandom >large.bin
head -c 70000 /dev/urandom >legacy_large.bin
"$minisign" -S -s key.sec -m large.bin -t "large.bin: prehashed" >/dev/null
"$minisign" -S -s key.sec -m small.bin -t "small.bin: prehashed" >/dev/null
"$minisign" -S -l -s key.sec -m small.bin -x small.bin.legacy.minisig -t "small.bin: legacy" >/dev/null
"$minisign" -S -l -s key.sec -m legacy_large.bin -t "legacy_large.bin: legacy" >/dev/null
"$minisign" -S -s other.sec -m small.bin -x small.bin.other.minisig -t "small.bin: other key" >/dev/null
