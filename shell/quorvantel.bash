# quorvantel in bash: qcd, and Alt-I to put the picked files' paths at the cursor.
# In ~/.bashrc:  eval "$(quorvantel --shell=bash)"  (this file and the completion), or
#                . /usr/share/quorvantel/shell/quorvantel.bash

# Runs quorvantel, then changes to the directory it was left in at Escape. The path comes ended
# by NUL, as $(...) would drop the newlines a name may end in.
qcd() {
  local dir
  IFS= read -r -d '' dir < <(command quorvantel --choose-dir0=- "$@") || return
  cd -- "$dir"
}

# Inserts the picked paths, each quoted for the shell, a blank between; Escape inserts nothing.
__quorvantel_insert_pick() {
  local pick quoted words=
  while IFS= read -r -d '' pick; do
    printf -v quoted '%q' "$pick"
    words+=${words:+ }$quoted
  done < <(command quorvantel --choose-file0=- </dev/tty)
  READLINE_LINE=${READLINE_LINE:0:READLINE_POINT}$words${READLINE_LINE:READLINE_POINT}
  READLINE_POINT=$((READLINE_POINT + ${#words}))
}

if [[ $- == *i* ]]; then
  bind -m emacs-standard -x '"\ei": __quorvantel_insert_pick'
  bind -m vi-insert -x '"\ei": __quorvantel_insert_pick'
fi
