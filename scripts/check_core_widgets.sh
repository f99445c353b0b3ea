#!/usr/bin/env bash
# Fails when a file of a core folder (link/, editor/, maintenance/, shell/ outside their
# ui/ and app/ folders) includes a header of the QtWidgets module. Arguments: the source
# root (the checkout by default) and the QtWidgets include folder (the installed one).
set -euo pipefail
root=${1:-$(dirname "$0")/..}
widgets=${2:-/usr/include/x86_64-linux-gnu/qt6/QtWidgets}
cd "$root"
[[ -d $widgets ]] || { echo "no QtWidgets headers at $widgets"; exit 2; }

# Headers that QtWidgets only forwards from QtGui (qaction.h ...) belong to QtGui.
gui=$(dirname "$widgets")
names=$(comm -23 <(ls "$widgets" | sort) <(ls "$gui/QtGui" "$gui/QtCore" 2>/dev/null | sort) | paste -sd'|')
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](QtWidgets(/[^>\"]*)?|($names))[>\"]"

cores=()
for folder in link editor maintenance shell; do [[ -d $folder ]] && cores+=("$folder"); done
mapfile -t files < <(find "${cores[@]}" \( -type d \( -name ui -o -name app \) -prune \) -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort)
found=$(grep -HE "$pattern" /dev/null "${files[@]}" | sed 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*/ includes /' || true)
if [[ -n $found ]]; then
  sed 's/$/: widgets belong in a ui folder/' <<<"$found"
  exit 1
fi
echo "no QtWidgets header in ${cores[*]} outside ui/ and app/"
