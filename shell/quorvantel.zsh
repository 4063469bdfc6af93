# quorvantel in zsh: qcd, and Alt-I to put a picked file's path at the cursor.
# In ~/.zshrc:  . /usr/share/quorvantel/shell/quorvantel.zsh

# Runs quorvantel, then changes to the directory it was left in at Escape.
qcd() {
  local dir
  dir=$(command quorvantel --choose-dir=- "$@") || return
  [[ -n $dir ]] && cd -- "$dir"
}

# Inserts the picked file's path, quoted for the shell; Escape inserts nothing.
__quorvantel_insert_pick() {
  local pick
  pick=$(command quorvantel --choose-file=- </dev/tty) && LBUFFER+=${(q)pick}
  zle reset-prompt
}

if [[ -o interactive ]]; then
  zle -N __quorvantel_insert_pick
  bindkey -M emacs '\ei' __quorvantel_insert_pick
  bindkey -M viins '\ei' __quorvantel_insert_pick
fi
