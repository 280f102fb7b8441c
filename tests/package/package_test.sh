#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, checks what it holds and what it depends on, unpacks it into a
# temporary root as an installed program (its /usr/bin read-only) and runs the unpacked desk
# offscreen against the unpacked simulator, its profile in a temporary XDG_CONFIG_HOME.
# Usage: package_test.sh SOURCE_FOLDER BUILD_FOLDER
set -euo pipefail
source_folder=$1
build=$2

work=$(mktemp -d)
sim=
desk=
cleanup() {
  [ -n "$desk" ] && kill -KILL "$desk" 2>/dev/null
  [ -n "$sim" ] && kill -TERM "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  if [ -n "${MOVENA_KEEP_E2E:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits up to 30 s for a child process to end, kills it if it does not; its exit status goes
# to $status.
await_exit() {
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  status=0
  wait "$1" 2>/dev/null || status=$?
}

deb=$("$source_folder/scripts/package" "$build" | tail -n 1)
[ -f "$deb" ] || fail "no package made"
echo "package: $deb"

# --- contents ---
listing=$(dpkg-deb -c "$deb")
for path in ./usr/bin/movena ./usr/bin/movena-sim ./usr/share/applications/movena.desktop \
    ./usr/share/icons/hicolor/scalable/apps/movena.svg ./usr/share/man/man1/movena.1.gz \
    ./usr/share/man/man1/movena-sim.1.gz ./usr/share/doc/movena/copyright \
    ./usr/share/doc/movena/changelog.Debian.gz; do
  grep -q " $path\$" <<<"$listing" || fail "$path missing from the package"
done
for size in 16 24 32 48 64 128 256; do
  grep -q " ./usr/share/icons/hicolor/${size}x${size}/apps/movena.png\$" <<<"$listing" ||
    fail "icon of size $size missing"
done
# Everything under /usr, owned by root, nothing setuid or setgid.
awk '{ print $6 }' <<<"$listing" | grep -v -E '^\./(usr/.*)?$' && fail "files outside /usr"
awk '{ print $2 }' <<<"$listing" | grep -v -x 'root/root' && fail "files not owned by root"
awk '{ print $1 }' <<<"$listing" | grep -E '^...[sS]|^......[sS]' && fail "setuid or setgid files"

# --- Debian's own checks: lintian finds no error ---
lintian_out=$work/lintian.txt
lintian --fail-on error --tag-display-limit 0 "$deb" >"$lintian_out" 2>&1 ||
  fail "lintian reports errors: $(cat "$lintian_out")"
grep -q '^E:' "$lintian_out" && fail "lintian reports errors: $(cat "$lintian_out")"
echo "lintian: $(grep -c '^[WI]:' "$lintian_out" || true) warnings and notes, no error"

# --- control data: no maintainer scripts, the dependencies a fresh machine needs ---
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm config; do
  [ -e "$work/control/$script" ] && fail "maintainer script $script: nothing should run as root"
done
[ "$(dpkg-deb -f "$deb" Package)" = movena ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
package_names=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/[[:space:]]//g' | grep -v '^$')
for needed in fonts-liberation2 libqt6widgets6 qt6-translations-l10n; do
  grep -q -x "$needed" <<<"$package_names" || fail "$needed not declared"
done
grep -q -E -- '-dev$' <<<"$package_names" && fail "a development package is declared"

dpkg -x "$deb" "$work/root"
bin=$work/root/usr/bin
# Every library the programs link directly comes from a declared package (the libraries those
# pull in are their packages' business).
owner_of() {
  local candidate
  for candidate in "$1" "$(readlink -f "$1")"; do
    for alias in "$candidate" "${candidate#/usr}" "/usr$candidate"; do
      dpkg -S "$alias" 2>/dev/null | head -n 1 | cut -d: -f1 && return 0
    done
  done
  return 1
}
for program in "$bin/movena" "$bin/movena-sim"; do
  resolved=$(ldd "$program")
  for soname in $(readelf -d "$program" | sed -n -E 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
    # "name => path", or just "path" for the dynamic loader.
    library=$(awk -v name="$soname" '$1 == name && $2 == "=>" { print $3 }
      $1 ~ "/" name "$" { print $1 }' <<<"$resolved")
    [ -n "$library" ] || fail "$soname of $program not found"
    owner=$(owner_of "$library") || fail "no package owns $library"
    grep -q -x "$owner" <<<"$package_names" || fail "$library comes from $owner, not declared"
  done
done
desktop-file-validate "$work/root/usr/share/applications/movena.desktop"
for page in movena movena-sim; do
  zcat "$work/root/usr/share/man/man1/$page.1.gz" | head -n 1 | grep -q '^\.TH ' ||
    fail "man page $page is no man page"
done

# --- the installed program runs, writing only into the user's configuration folder ---
chmod -R a-w "$work/root/usr"
export QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME"
profile=$XDG_CONFIG_HOME/movena/Movena.ini

"$bin/movena-sim" --link "$work/station" --log "$work/sim.log" >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -e "$work/station" ] && break; sleep 0.1; done
[ -e "$work/station" ] || fail "the simulator did not start"

# First start: no profile. The hint names the profile and the port before the port is tried; the
# desk is ended while the hint is open, so it never opens the machine's real COM1.
dump=$work/first.txt
MOVENA_SCRIPT="300 dump $dump;1000 dump $dump;3000 dump $dump" "$bin/movena" >"$work/first.out" 2>&1 &
desk=$!
for _ in $(seq 300); do grep -q "Willkommen bei Movena" "$dump" 2>/dev/null && break; sleep 0.1; done
kill -KILL "$desk"
await_exit "$desk"
desk=
grep -q "Willkommen bei Movena" "$dump" || fail "no first-start hint: $(cat "$dump" "$work/first.out")"
grep -q -F "$profile" "$dump" || fail "the hint does not name $profile"
grep -q -F "/dev/ttyS0" "$dump" || fail "the hint does not name the port"
[ -d "$XDG_CONFIG_HOME/movena" ] || fail "no configuration folder made"

# Second start: a profile names the simulator and a loco for panel 1. The desk drives it through
# the simulator, and SIGTERM saves the roster with the keys it adds.
cat >"$profile" <<PROFILE
[System]
CommDevice=$work/station
[LocDef_03]
Name=Testlok
[LastSelection]
Loc1=3
PROFILE
dump=$work/second.txt
MOVENA_SCRIPT="300 dump $dump" "$bin/movena" >"$work/second.out" 2>&1 &
desk=$!
# A loco command FF FF 03 <slot> 03 ... for address 3, in the bytes the simulator received.
received() { awk '$2 == "RX" { printf "%s ", $3 }' "$work/sim.log"; }
for _ in $(seq 300); do received | grep -q "FF FF 03 .. 03 " && break; sleep 0.1; done
received | grep -q "FF FF 03 .. 03 " || fail "no loco command for address 3 reached the simulator"
kill -TERM "$desk"
await_exit "$desk"
desk=
[ "$status" -eq 0 ] || fail "the desk ended with $status on SIGTERM: $(cat "$work/second.out")"
grep -q "Willkommen" "$dump" && fail "the hint came again with a profile there"
grep -q "^Name=Testlok" "$profile" || fail "roster lost: $(cat "$profile")"
grep -q "^SpeedStep_14=" "$profile" || fail "roster not written on SIGTERM: $(cat "$profile")"
[ -z "$(find "$work/root" -name 'Movena.ini*')" ] || fail "a profile beside the program"

# Root may write to /usr/bin: run as root from the folder the package installs to (the unpacked
# programs mounted over /usr/bin in a mount namespace of its own), the desk still keeps its
# profile in the configuration folder.
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  chmod u+w "$bin"
  export XDG_CONFIG_HOME=$work/rootconfig
  mkdir -p "$XDG_CONFIG_HOME/movena"
  sed -e 's/^Loc1=3$/Loc1=5/' -e 's/^\[LocDef_03\]$/[LocDef_05]/' "$profile" >"$XDG_CONFIG_HOME/movena/Movena.ini"
  profile=$XDG_CONFIG_HOME/movena/Movena.ini
  unshare --mount sh -c 'mount --bind "$0" /usr/bin && exec /usr/bin/movena' "$bin" \
    >"$work/root.out" 2>&1 &
  desk=$!
  for _ in $(seq 300); do received | grep -q "FF FF 03 .. 05 " && break; sleep 0.1; done
  received | grep -q "FF FF 03 .. 05 " || fail "as root: no loco command for address 5: $(cat "$work/root.out")"
  kill -TERM "$desk"
  await_exit "$desk"
  desk=
  [ "$status" -eq 0 ] || fail "as root: the desk ended with $status on SIGTERM: $(cat "$work/root.out")"
  grep -q "^SpeedStep_14=" "$profile" || fail "as root: roster not written to $profile"
  [ -z "$(find "$work/root" -name 'Movena.ini*')" ] || fail "as root: a profile in the bin folder"
  echo "as root from the install folder: profile in $profile"
else
  echo "not root or no mount namespace: the run as root from /usr/bin is left out"
fi
echo "package test passed"
