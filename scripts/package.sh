#!/usr/bin/env bash
# Builds the three programs without sanitizers and makes a .deb of them with CPack.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ZARVOX_PACKAGE_BUILD:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build" -j"$(nproc)" --target zarvox5-configurator zarvox5-cli zarvox5-sim
(cd "$build" && cpack -G DEB)
ls "$build"/*.deb
