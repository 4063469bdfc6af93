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
    --choose-file | --choose-file0 | --choose-dir)
      compopt -o filenames
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
  esac
  case $cur in
    -*)
      COMPREPLY=($(compgen -W '--choose-file= --choose-file0= --choose-dir= --help --version' \
        -- "$cur"))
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
