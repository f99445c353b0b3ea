#!/usr/bin/env bash
# Fails when a file under link/ includes a folder it may not use, or when files of link/
# (a .h and its .cpp counted as one) include each other in a loop. Argument: the source
# root, the checkout by default.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# What each folder may include: its own, and those it sits on.
declare -A may=([base]="base" [serial]="serial base" [midi]="midi base" [sysex]="sysex midi base"
                [top]="top base serial midi sysex" [ui]="ui top base serial midi sysex")
folder() { case $1 in link/*/*) local f=${1#link/}; echo "${f%%/*}" ;; *) echo top ;; esac; }

bad=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  from=$(folder "$file")
  [[ -v "may[$from]" ]] || { echo "$file: folder $from is not in the order"; bad=1; continue; }
  while IFS= read -r target; do
    to=$(folder "$target")
    if [[ " ${may[$from]} " != *" $to "* ]]; then
      echo "$file includes $target: $from may not use $to"
      bad=1
    fi
    [[ ${file%.*} == "${target%.*}" ]] || echo "${file%.*} ${target%.*}" >>"$edges"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(link\/[^"]*\)".*/\1/p' "$file")
done < <(find link -name '*.h' -o -name '*.cpp' | sort)

# tsort names the loop it finds on stderr and fails.
tsort "$edges" >/dev/null || { echo "files of link/ include each other in a loop (above)"; bad=1; }
[[ $bad == 0 ]] && echo "link/ include order holds ($(wc -l <"$edges") includes)"
exit "$bad"
