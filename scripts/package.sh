#!/usr/bin/env bash
# Builds the three programs with Debian's hardening flags, makes a .deb of them (stripped,
# with a -dbgsym package of their debug symbols) and checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh lintian
build=${ZARVOX_PACKAGE_BUILD:-build-package}
# Fortify, stack protector, relro, bind-now and PIE, as Debian's own packages get them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Sized for a small download and install (the programs wait on the module, not on the CPU):
# optimised for size, and the functions no program calls left out at link time.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -ffunction-sections -fdata-sections"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,--gc-sections"
export CXXFLAGS LDFLAGS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Os -g -DNDEBUG" \
  -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_POSITION_INDEPENDENT_CODE=ON
cmake --build "$build" -j"$(nproc)" --target zarvox5-configurator zarvox5-cli zarvox5-sim zarvox_docs
rm -f "$build"/*.deb "$build"/*.ddeb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/zarvox5-configurator_*.deb | grep -v dbgsym)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB, installed $(dpkg-deb -f "$deb" Installed-Size) KiB)"
# Errors fail the build; warnings are printed, and each one left is overridden with its
# reason in packaging/lintian-overrides.
lintian --fail-on error --info "$deb"
