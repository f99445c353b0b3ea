#!/usr/bin/env bash
# The package as a new user meets it: a fresh Debian 12 root made with debootstrap from the
# mirror this machine's apt uses, the .deb installed there with `apt install ./...deb`,
# then, as a user of that root, zarvox5-cli --version, get-all against zarvox5-sim, and
# the configurator offscreen for a few seconds. It downloads a base system: run it by hand,
# not in CI. Needs root (debootstrap, chroot).
#   bash scripts/package_check.sh [PATH/TO/zarvox5-configurator_VERSION_ARCH.deb]
# With ZARVOX_CHECK_TARBALL=FILE the base system's packages are kept in FILE (debootstrap
# --make-tarball on the first run) and later runs install from it without downloading them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh debootstrap
deb=${1:-$(ls build-package/zarvox5-configurator_*.deb 2>/dev/null | grep -v dbgsym | head -1 || true)}
[ -f "$deb" ] || { echo "no package: run scripts/package.sh first, or name the .deb"; exit 2; }
mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list)
root=$(mktemp -d /var/tmp/zarvox5-check.XXXXXX)
chmod 755 "$root"  # apt's own user reads the package from it
cleanup() {
  for m in dev/pts dev proc; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done
  rm -rf "$root"
}
trap cleanup EXIT
step() { echo; echo "== $*"; }

tarball=${ZARVOX_CHECK_TARBALL:-}
if [ -n "$tarball" ] && [ ! -s "$tarball" ]; then
  step "debootstrap: the base system's packages into $tarball"
  debootstrap --variant=minbase --make-tarball="$tarball" bookworm "$root/.tarball" "$mirror" >"$root.log" 2>&1 ||
    { tail -20 "$root.log"; rm -f "$tarball"; exit 1; }
  rm -rf "$root/.tarball"
fi
step "debootstrap bookworm from $mirror${tarball:+ (packages from $tarball)}"
debootstrap --variant=minbase ${tarball:+--unpack-tarball="$(realpath "$tarball")"} bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp "$deb" "$root/tmp/"
name=$(basename "$deb")

step "apt install ./$name"
chroot "$root" apt-get update -q >/dev/null
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "./tmp/$name" | tail -3
chroot "$root" dpkg-query -W -f '${Package} ${Version}: Installed-Size ${Installed-Size} KiB\n' zarvox5-configurator
chroot "$root" useradd -m tester

as_tester() { chroot --userspec=tester:tester "$root" env HOME=/home/tester PATH=/usr/bin:/bin "$@"; }
step "zarvox5-cli --version"
as_tester zarvox5-cli --version
step "get-all against zarvox5-sim"
as_tester sh -c 'cd /home/tester
  zarvox5-sim --serial-link /tmp/tty >/tmp/sim.out 2>&1 &
  sim=$!
  for i in $(seq 50); do [ -e /tmp/tty ] && break; sleep 0.1; done
  zarvox5-cli --serial /tmp/tty get-all -o values.csv; rc=$?
  kill $sim; wait $sim 2>/dev/null
  echo "get-all exit $rc: $(grep -c "^[0-9]" values.csv) values in ~/values.csv; first lines:"; head -3 values.csv
  exit $rc'
step "zarvox5-configurator offscreen for 5 seconds"
set +e
as_tester sh -c 'QT_QPA_PLATFORM=offscreen timeout 5 zarvox5-configurator; echo "ended with $? (124: still running when stopped)"'
set -e
step "the user folder after these runs"
as_tester sh -c 'ls -a ~; [ -e ~/Documents/Zarvox5 ] && echo "~/Documents/Zarvox5 exists" || echo "~/Documents/Zarvox5 not made (nothing saved there)"'
