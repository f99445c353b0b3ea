#!/usr/bin/env bash
# Fails when a source file includes a folder it may not use, or when files of link/ (a .h
# and its .cpp counted as one) include each other in a loop. The tree reads bottom to top:
#   link < shell < {editor, maintenance} < {app, cli};  sim stands alone;
#   bench, fuzz and tests sit above all.
# Inside link/ its own folders keep their order, and outside app/ and the test folders no
# file that is not in a ui/ folder includes one. Argument: the source root, the checkout
# by default.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# What each folder may include: its own, and those it sits on.
declare -A may=(
  [link/base]="link/base" [link/serial]="link/serial link/base" [link/midi]="link/midi link/base"
  [link/sysex]="link/sysex link/midi link/base"
  [link]="link link/base link/serial link/midi link/sysex"
  [link/ui]="link/ui link link/base link/serial link/midi link/sysex"
  [shell]="shell link" [editor]="editor shell link" [maintenance]="maintenance shell link"
  [app]="app editor maintenance shell link" [cli]="cli editor maintenance shell link"
  [sim]="sim"
)
above_all="tests bench fuzz"

# The layer a path belongs to: link's own folders, otherwise the top folder.
# Above link/, all of link counts as one layer.
layer() {
  case $1 in
    link/*/*) local f=${1#link/}; echo "link/${f%%/*}" ;;
    link/*) echo link ;;
    *) echo "${1%%/*}" ;;
  esac
}
in_ui() { [[ /$1 == */ui/* ]]; }

bad=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
folders=$(ls -d link shell editor maintenance app cli sim tests bench fuzz 2>/dev/null || true)
while IFS= read -r file; do
  from=$(layer "$file")
  top=${from%%/*}
  if [[ " $above_all " == *" $top "* ]]; then
    continue
  fi
  [[ -v "may[$from]" ]] || { echo "$file: folder $from is not in the order"; bad=1; continue; }
  while IFS= read -r target; do
    to=$(layer "$target")
    [[ $top != link ]] && to=${to%%/*}
    if [[ " ${may[$from]} " != *" $to "* ]]; then
      echo "$file includes $target: $from may not use $to"
      bad=1
    elif in_ui "$target" && ! in_ui "$file" && [[ $top != app ]]; then
      echo "$file includes $target: only windows and app/ may use a ui folder"
      bad=1
    fi
    [[ $top != link || $to != link* || ${file%.*} == "${target%.*}" ]] || echo "${file%.*} ${target%.*}" >>"$edges"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(\(link\|shell\|editor\|maintenance\|app\|cli\|sim\|tests\|bench\|fuzz\)\/[^"]*\)".*/\1/p' "$file")
done < <(find $folders -name '*.h' -o -name '*.cpp' | sort)

# tsort names the loop it finds on stderr and fails.
tsort "$edges" >/dev/null || { echo "files of link/ include each other in a loop (above)"; bad=1; }
[[ $bad == 0 ]] && echo "include order holds ($(wc -l <"$edges") includes)"
exit "$bad"
