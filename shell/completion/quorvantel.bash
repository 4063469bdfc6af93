# bash completion for quorvantel.

_quorvantel() {
  local cur=${COMP_WORDS[COMP_CWORD]} option=
  # FILE after --choose-file= and the others; COMP_WORDBREAKS makes "=" a word of its own.
  if [[ $cur == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  case $option in
    --shell)
      mapfile -t COMPREPLY < <(compgen -W 'bash zsh fish' -- "$cur")
      return
      ;;
    --choose-file | --choose-file0 | --choose-dir | --choose-dir0)
      # One name a line, as compgen writes them: a blank or a * in a name stays in it.
      compopt -o filenames
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
  esac
  case $cur in
    -*)
      local options='--choose-file= --choose-file0= --choose-dir= --choose-dir0= --shell='
      mapfile -t COMPREPLY < <(compgen -W "$options --help --version" -- "$cur")
      [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace
      ;;
    '#'* | '\#'*)
      # The shell reads an unquoted # at the start of a word as a comment.
      local word
      COMPREPLY=()
      for word in X N S F; do
        [[ \\#$word == "${cur/#\#/\\#}"* ]] && COMPREPLY+=("\\#$word")
      done
      ;;
  esac
}

complete -o default -F _quorvantel quorvantel
