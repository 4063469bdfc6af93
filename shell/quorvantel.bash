# quorvantel in bash: qcd, and Alt-I to put a picked file's path at the cursor.
# In ~/.bashrc:  . /usr/share/quorvantel/shell/quorvantel.bash

# Runs quorvantel, then changes to the directory it was left in at Escape.
qcd() {
  local dir
  dir=$(command quorvantel --choose-dir=- "$@") || return
  [ -n "$dir" ] && cd -- "$dir"
}

# Inserts the picked file's path, quoted for the shell; Escape inserts nothing.
__quorvantel_insert_pick() {
  local pick quoted
  pick=$(command quorvantel --choose-file=- </dev/tty) || return 0
  printf -v quoted '%q' "$pick"
  READLINE_LINE=${READLINE_LINE:0:READLINE_POINT}$quoted${READLINE_LINE:READLINE_POINT}
  READLINE_POINT=$((READLINE_POINT + ${#quoted}))
}

if [[ $- == *i* ]]; then
  bind -m emacs-standard -x '"\ei": __quorvantel_insert_pick'
  bind -m vi-insert -x '"\ei": __quorvantel_insert_pick'
fi
