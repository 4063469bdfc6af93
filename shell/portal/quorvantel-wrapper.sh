#!/bin/sh
# The desktop's file dialog in quorvantel, for xdg-desktop-portal-termfilechooser, which runs
#   quorvantel-wrapper.sh MULTIPLE DIRECTORY SAVE PATH OUT
# (the flags 1 or 0) and reads the chosen paths from OUT, one a line; an empty or missing OUT is
# a cancel. The program runs in the terminal $TERMCMD names (x-terminal-emulator -e when unset),
# in the directory of PATH, or PATH itself when it is a directory. Open: Enter picks a file, or
# with MULTIPLE the files marked with Ins. A directory: Escape picks the one listed. Save: pick the
# file at PATH, made here when missing, or another file to replace.

# No word of TERMCMD or of a path is a pattern to expand.
set -uf

usage() {
  echo "usage: $0 MULTIPLE DIRECTORY SAVE PATH OUT (run by xdg-desktop-portal-termfilechooser)" >&2
  exit 2
}

# What a refusal says stays on the screen until it is read: the terminal closes with the script.
refuse() {
  printf 'quorvantel-wrapper: %s\n' "$1" >&2
  printf 'Press Enter to close.' >&2
  read -r _ || true
  exit 1
}

# In the terminal: runs the program, then writes its picks into OUT a line each.
# --pick MODE MULTIPLE DIR OUT, MODE being file or dir.
pick() {
  mode=$1 multiple=$2 dir=$3 out=$4
  cd -- "$dir" || refuse "cannot enter $dir"
  command -v quorvantel >/dev/null || refuse "quorvantel is not on PATH"
  picks=$(mktemp) || refuse "cannot make a temporary file"
  trap 'rm -f -- "$picks"' EXIT
  if [ "$mode" = dir ]; then
    quorvantel --choose-dir="$picks"
  else
    quorvantel --choose-file0="$picks"
  fi
  status=$?
  [ "$status" = 1 ] && exit 0
  [ "$status" = 0 ] || refuse "quorvantel ended with status $status"
  # --choose-dir ends its one path with a newline: any other newline is in the name.
  if [ "$mode" = dir ]; then
    newlines=$(tr -dc '\n' <"$picks" | wc -c)
    [ "$newlines" -le 1 ] || refuse "a directory whose name holds a newline cannot be handed to the portal, which reads a path a line"
    cp -- "$picks" "$out" || refuse "cannot write $out"
    exit 0
  fi
  [ "$(tr -dc '\n' <"$picks" | wc -c)" = 0 ] ||
    refuse "a file whose name holds a newline cannot be handed to the portal, which reads a path a line"
  count=$(tr -dc '\000' <"$picks" | wc -c)
  [ "$multiple" = 1 ] || [ "$count" -le 1 ] ||
    refuse "this dialog takes one file, and $count were marked"
  tr '\000' '\n' <"$picks" >"$out" || refuse "cannot write $out"
}

if [ "${1-}" = --pick ]; then
  [ $# = 5 ] || usage
  pick "$2" "$3" "$4" "$5"
  exit 0
fi

[ $# = 5 ] || usage
multiple=$1 directory=$2 save=$3 path=$4 out=$5

if [ -d "$path" ]; then
  dir=$path
elif [ -n "$path" ]; then
  dir=$(dirname -- "$path")
else
  dir=${HOME:-/}
fi
[ -d "$dir" ] || dir=${HOME:-/}

mode=file
[ "$directory" = 1 ] && mode=dir

# Save: the name the application suggests is a file in the list to pick. One made here is
# removed again unless it is the pick.
made=
# A file that appears there meanwhile is not written over (set -C).
if [ "$save" = 1 ] && [ -n "$path" ] && [ ! -e "$path" ] && [ ! -L "$path" ]; then
  (set -C && printf '%s\n' "Pick this file (Enter) to save under its name, or another file to replace it." >"$path") &&
    made=$path
fi

case $0 in
  /*) self=$0 ;;
  *) self=$(pwd)/$0 ;;
esac

# TERMCMD is a command and its words, split as the shell splits them.
${TERMCMD:-x-terminal-emulator -e} /bin/sh "$self" --pick "$mode" "$multiple" "$dir" "$out"

if [ -n "$made" ] && [ "$(cat -- "$out" 2>/dev/null)" != "$made" ]; then
  rm -f -- "$made"
fi
exit 0
