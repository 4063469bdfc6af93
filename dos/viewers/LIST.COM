#!/bin/sh
# LIST.COM: a text file in the pager (sensible-pager, else $PAGER, else less, else more).
# The file comes as the first argument, a host path, and is never part of a command text, so no
# file name can change what runs. Tools are found on the PATH this script was given.
# Whatever pager serves, the file's control bytes reach the terminal only as less shows them.

set -f

# The first of the named tools on the PATH this viewer was given, as an absolute path in $tool.
# Empty and relative entries are skipped, so that nothing runs from the working directory.
find_tool() {
  tool=
  for name in "$@"; do
    saved_ifs=$IFS
    IFS=:
    for dir in $PATH; do
      case $dir in
        /*)
          if [ -f "$dir/$name" ] && [ -x "$dir/$name" ]; then
            IFS=$saved_ifs
            tool=$dir/$name
            return 0
          fi
          ;;
      esac
    done
    IFS=$saved_ifs
  done
  return 1
}

# Whether the command a setting such as PAGER names by its first word is there to run: a path
# to an executable file, or a name found on PATH.
command_found() {
  set -- $1
  case ${1:-} in
    '') return 1 ;;
    */*) [ -f "$1" ] && [ -x "$1" ] ;;
    *) find_tool "$1" ;;
  esac
}

# Standard input with its control bytes shown as less shows them: ^[ for ESC and the other C0
# codes but tab and line feed, ^? for DEL, <U+009B> for a C1 code in UTF-8 and <9B> for a byte
# of C1 (in a UTF-8 locale one that cannot belong to a character), so that no escape sequence of
# a file (a window title, the clipboard) reaches the terminal. The CR of a CR LF goes.
show_controls() {
  script='s/\r$//'
  for code in 0 1 2 3 4 5 6 7 8 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31; do
    caret=$(printf "\\$(printf '%03o' $((code + 64)))")
    [ "$caret" = '\' ] && caret='\\'
    script="$script
s/\\x$(printf '%02x' "$code")/^$caret/g"
  done
  script="$script
s/\\x7f/^?/g"
  for code in 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F 90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F; do
    case ${LC_ALL:-${LC_CTYPE:-${LANG:-}}} in
      *[Uu][Tt][Ff]-8* | *[Uu][Tt][Ff]8*)
        # Twice, for a run of them: each match takes the byte in front.
        script="$script
s/\\xc2\\x$code/<U+00$code>/g
s/\\(^\\|[\\x01-\\x7f]\\)\\x$code/\\1<$code>/g
s/\\(^\\|[\\x01-\\x7f]\\)\\x$code/\\1<$code>/g" ;;
      *)
        script="$script
s/\\x$code/<$code>/g" ;;
    esac
  done
  LC_ALL=C "$sed" -e "$script"
}

# Standard input, its control bytes shown, in the pager: sensible-pager, else $PAGER (read by
# the shell, as it may hold options) when its command is there, else less, else more; without
# one, on the terminal itself.
page() {
  if ! find_tool sed; then
    echo "LIST.COM: sed, which shows a file's control bytes safely, is missing; install the Debian package sed" >&2
    return 1
  fi
  sed=$tool
  if find_tool sensible-pager; then
    show_controls | "$tool"
  elif command_found "${PAGER:-}"; then
    show_controls | /bin/sh -c "$PAGER"
  elif find_tool less more; then
    show_controls | "$tool"
  else
    show_controls
  fi
}

if [ "$#" -lt 1 ]; then
  echo "LIST.COM: no file given" >&2
  exit 1
fi
file=$1
case $file in
  -*) file=./$file ;;
esac

# less shows control bytes itself, and keeps the file's name.
if ! find_tool sensible-pager && ! command_found "${PAGER:-}" && find_tool less; then
  exec "$tool" -- "$file"
fi
if ! find_tool sensible-pager more && ! command_found "${PAGER:-}"; then
  echo "LIST.COM: no pager found (sensible-pager, less, more) on PATH=$PATH; install the Debian package less" >&2
  exit 1
fi
page < "$file"
