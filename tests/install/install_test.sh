#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed programs from there: the
# CLI's help, a full read from the simulator (which needs the files in share/zarvox5) and
# the desktop program offscreen.
set -euo pipefail
build=$1
cmake=${2:-cmake}
prefix=$(mktemp -d)
# A new user: a home of its own, so the user folder is the one of a first run.
export HOME="$prefix/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$prefix"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zarvox5-configurator bin/zarvox5-cli bin/zarvox5-sim \
         share/zarvox5/Zarvox5_EditArrDesc.zarvox share/zarvox5/Zarvox5_AnalogAssign.zarvox \
         share/zarvox5/Zarvox5_ButtonAssign.zarvox share/zarvox5/Zarvox5_DropDowns.zarvox \
         share/zarvox5/help_editor.txt share/applications/zarvox5-configurator.desktop \
         share/icons/hicolor/scalable/apps/zarvox5-configurator.svg lib/udev/rules.d/70-zarvox5-ftdi.rules \
         share/metainfo/org.zarvox5.configurator.metainfo.xml share/bash-completion/completions/zarvox5-cli \
         share/man/man1/zarvox5-cli.1.gz share/man/man1/zarvox5-configurator.1.gz share/man/man1/zarvox5-sim.1.gz \
         share/doc/zarvox5-configurator/copyright share/doc/zarvox5-configurator/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
# Nothing beside the programs: they must find the installed files.
[ ! -e "$prefix/bin/editor_files" ] || fail "bin/editor_files installed"
grep -q 'ATTRS{idVendor}=="0403", TAG+="uaccess"' "$prefix/lib/udev/rules.d/70-zarvox5-ftdi.rules" || fail "udev rule"

for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
completed=$(bash -c 'source "$1"; COMP_WORDS=(zarvox5-cli update fi); COMP_CWORD=2; _zarvox5_cli; echo "${COMPREPLY[*]}"' _ \
  "$prefix/share/bash-completion/completions/zarvox5-cli") || fail "the completion does not run"
[ "$completed" = "firmware fir" ] || fail "completion of 'update fi': $completed"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/org.zarvox5.configurator.metainfo.xml" >/dev/null ||
    fail "AppStream metadata does not validate"
fi
for program in zarvox5-cli zarvox5-sim zarvox5-configurator; do
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --version)" = "$program 0.1" ] || fail "$program --version"
done

"$prefix/bin/zarvox5-cli" --help >"$prefix/help.txt" || fail "zarvox5-cli --help exits $?"
grep -q "get-all" "$prefix/help.txt" || fail "--help does not list get-all"

link="$prefix/tty"
"$prefix/bin/zarvox5-sim" --serial-link "$link" >/dev/null &
sim=$!
for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || fail "the simulator made no link"
"$prefix/bin/zarvox5-cli" --serial "$link" get-all -o "$prefix/values.csv" || fail "get-all exits $?"
rows=$(grep -c '^[0-9]' "$prefix/values.csv" || true)
[ "$rows" -ge 100 ] || fail "get-all wrote $rows value rows"

# The desktop program runs until it is stopped; one that cannot start ends at once.
set +e
QT_QPA_PLATFORM=offscreen timeout 5 "$prefix/bin/zarvox5-configurator" >"$prefix/gui.txt" 2>&1
rc=$?
set -e
[ $rc -eq 124 ] || { cat "$prefix/gui.txt"; fail "zarvox5-configurator ended with $rc before it was stopped"; }

# The user's files: nothing is made at start; update files are found in the current
# folder, then in the user folder's updates/, and a missing one names where it was looked for.
user="$HOME/Documents/Zarvox5"
[ ! -e "$user" ] || fail "$user made at start"
for p in bin/updates bin/user bin/scripts; do [ ! -e "$prefix/$p" ] || fail "$p made beside the program"; done
work="$prefix/work"
mkdir -p "$work" "$user/updates"
printf 'abc' >"$user/updates/fir_coe.dat"
out=$(cd "$work" && "$prefix/bin/zarvox5-cli" --serial "$link" update fir missing.dat 2>&1) && fail "update of a missing file succeeded"
[ "$out" = "zarvox5-cli: no file missing.dat: looked for $work/missing.dat and $user/updates/missing.dat" ] || fail "missing file: $out"
out=$(cd "$work" && "$prefix/bin/zarvox5-cli" --serial "$link" --log update fir fir_coe.dat 2>&1) && fail "a 3-byte FIR file was taken"
grep -qF "### ERROR: $user/updates/fir_coe.dat: 3 bytes" <<<"$out" || fail "the updates folder's file was not the one tried: $out"
printf 'abcd' >"$work/fir_coe.dat"
out=$(cd "$work" && "$prefix/bin/zarvox5-cli" --serial "$link" --log update fir fir_coe.dat 2>&1) && fail "a 4-byte FIR file was taken"
grep -qF "### ERROR: $work/fir_coe.dat: 4 bytes" <<<"$out" || fail "the current folder's file was not the one tried: $out"
(cd "$work" && "$prefix/bin/zarvox5-cli" -q --serial "$link" backup-voices -o voices.ini) || fail "backup-voices exits $?"
[ -s "$work/voices.ini" ] || fail "-o voices.ini is not in the current folder"
echo "installed programs ran from $prefix: --help, get-all ($rows rows), configurator, user folder $user"
