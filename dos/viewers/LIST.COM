#!/bin/sh
# LIST.COM: a text file in the user's pager ($PAGER, else less, else more).
# The file comes as the first argument, a host path. It is never part of a command text, so no
# file name can change what runs.

if [ "$#" -lt 1 ]; then
  echo "LIST.COM: no file given" >&2
  exit 1
fi
file=$1
case $file in
  -*) file=./$file ;;
esac

if [ -n "${PAGER:-}" ]; then
  # PAGER may hold options ("less -R"), so the shell reads it; the file stays an argument.
  exec sh -c "$PAGER"' -- "$1"' LIST.COM "$file"
fi
if command -v less >/dev/null 2>&1; then
  exec less -- "$file"
fi
if command -v more >/dev/null 2>&1; then
  exec more -- "$file"
fi
echo "LIST.COM: no pager found; install the Debian package less" >&2
exit 1
