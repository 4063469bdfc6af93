# quorvantel in fish: qcd, and Alt-I to put a picked file's path at the cursor.
# In ~/.config/fish/config.fish:  source /usr/share/quorvantel/shell/quorvantel.fish

function qcd --description 'Run quorvantel, then change to the directory it was left in'
    set -l dir (command quorvantel --choose-dir=- $argv | string collect)
    or return
    cd -- $dir
end

function __quorvantel_insert_pick --description "Insert a file picked in quorvantel"
    set -l pick (command quorvantel --choose-file=- </dev/tty | string collect)
    and commandline -i -- (string escape -- $pick)
    commandline -f repaint
end

if status is-interactive
    bind \ei __quorvantel_insert_pick
    bind -M insert \ei __quorvantel_insert_pick
end
