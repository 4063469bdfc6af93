# quorvantel in zsh: qcd, and Alt-I to put the picked files' paths at the cursor.
# In ~/.zshrc, after compinit:  eval "$(quorvantel --shell=zsh)"  (this file and the
# completion), or  . /usr/share/quorvantel/shell/quorvantel.zsh

# Runs quorvantel, then changes to the directory it was left in at Escape. The path comes ended
# by NUL, as $(...) would drop the newlines a name may end in. The pipe's last command runs in
# this shell, and the program in the foreground, where it may use the terminal.
qcd() {
  local dir
  command quorvantel --choose-dir0=- "$@" | IFS= read -r -d '' dir || return
  cd -- "$dir"
}

# Inserts the picked paths, each quoted for the shell, a blank between; Escape inserts nothing.
__quorvantel_insert_pick() {
  local pick
  local -a words
  command quorvantel --choose-file0=- </dev/tty | while IFS= read -r -d '' pick; do
    words+=(${(q)pick})
  done
  LBUFFER+=${(j: :)words}
  zle reset-prompt
}

if [[ -o interactive ]]; then
  zle -N __quorvantel_insert_pick
  bindkey -M emacs '\ei' __quorvantel_insert_pick
  bindkey -M viins '\ei' __quorvantel_insert_pick
fi
