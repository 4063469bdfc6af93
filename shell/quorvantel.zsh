# quorvantel in zsh: qcd, and Alt-I to put the picked files' paths at the cursor.
# In ~/.zshrc, after compinit:  eval "$(quorvantel --shell=zsh)"  (this file and the
# completion), or  . /usr/share/quorvantel/shell/quorvantel.zsh

# The program's output is read whole, a dot after it so that $(...) keeps the newlines a name
# may end in, and the program runs in the foreground, where it may use the terminal. Not with
# read -d: zsh's read takes the shell's terminal out of canonical mode and back, which, done
# while the program has the terminal, undoes the program's modes or keeps them for the shell.

# Runs quorvantel, then changes to the directory it was left in at Escape, which comes ended by
# NUL.
qcd() {
  local out
  out=$(command quorvantel --choose-dir0=- "$@"; print -rn .)
  [[ $out == ?*$'\0'. ]] || return
  cd -- "${out%$'\0'.}"
}

# Inserts the picked paths, each quoted for the shell, a blank between; Escape inserts nothing.
__quorvantel_insert_pick() {
  local out pick
  local -a words
  out=$(command quorvantel --choose-file0=- </dev/tty; print -rn .)
  if [[ $out == *$'\0'. ]]; then
    for pick in "${(@0)out%$'\0'.}"; do words+=(${(q)pick}); done
  fi
  LBUFFER+=${(j: :)words}
  zle reset-prompt
}

if [[ -o interactive ]]; then
  zle -N __quorvantel_insert_pick
  bindkey -M emacs '\ei' __quorvantel_insert_pick
  bindkey -M viins '\ei' __quorvantel_insert_pick
fi
