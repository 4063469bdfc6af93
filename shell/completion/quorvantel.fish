# fish completion for quorvantel.

complete -c quorvantel -l choose-file -r -F -d "Write the picked file's host path to FILE"
complete -c quorvantel -l choose-file0 -r -F -d 'The same, the path ended by NUL'
complete -c quorvantel -l choose-dir -r -F -d 'At Escape, write the directory listed last to FILE'
complete -c quorvantel -l choose-dir0 -r -F -d 'The same, the path ended by NUL'
complete -c quorvantel -l shell -x -a 'bash zsh fish' -d 'Print the shell integration for SHELL'
complete -c quorvantel -l help -d 'Show a summary of the command line'
complete -c quorvantel -l version -d 'Show the version'
complete -c quorvantel -a '\\#X' -d 'End after the first program or viewer has run'
complete -c quorvantel -a '\\#N' -d 'Show the list again without the key prompt'
complete -c quorvantel -a '\\#S' -d 'Write FDATA.BAT at each pick'
complete -c quorvantel -a '\\#F' -d 'Write FDATA.BAT for the picked file and end'
