#!/bin/sh
# The manual page renders without a warning and names every option the program's --help names.
#   check_manual.sh PROGRAM PAGE
set -eu
program=$1 page=$2
rendered=$(MANWIDTH=200 man --warnings -l "$page" 2>&1 >/dev/null) || true
if [ -n "$rendered" ]; then
  echo "man warns: $rendered" | head -3
  exit 1
fi
text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
for option in $("$program" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
  case "$text" in
  *"$option"*) ;;
  *) echo "the manual page does not name $option"; exit 1 ;;
  esac
done
