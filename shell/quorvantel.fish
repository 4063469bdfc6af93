# quorvantel in fish: qcd, and Alt-I to put the picked files' paths at the cursor.
# In ~/.config/fish/config.fish:  quorvantel --shell=fish | source  (this file and the
# completion), or  source /usr/share/quorvantel/shell/quorvantel.fish

# The paths come ended by NUL: string split0 keeps every byte of them, newlines at the end too.
function qcd --description 'Run quorvantel, then change to the directory it was left in'
    set -l dir (command quorvantel --choose-dir0=- $argv | string split0)
    test (count $dir) -eq 1; or return 1
    cd -- $dir
end

function __quorvantel_insert_pick --description "Insert the files picked in quorvantel"
    set -l picks (command quorvantel --choose-file0=- </dev/tty | string split0)
    if test (count $picks) -gt 0
        commandline -i -- (string join ' ' -- (string escape -- $picks))
    end
    commandline -f repaint
end

if status is-interactive
    bind \ei __quorvantel_insert_pick
    bind -M insert \ei __quorvantel_insert_pick
end
