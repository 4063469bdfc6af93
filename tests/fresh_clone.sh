#!/usr/bin/env bash
# A newcomer's first steps: the README's `make test` and `make run` in a fresh clone of HEAD,
# standing in a directory only its owner may enter and whose path has a blank. As root first
# (which installs the packages), then, when one can be made, as an ordinary user who owns the
# clone. The program runs under a pseudo-terminal (script(1)), gets Escape once its list is
# shown, and `make run` must end with status 0 after the farewell.
#
# Usage: tests/fresh_clone.sh   (as root; JOBS=N sets the build's and the tests' parallelism)
# The user's run leaves out the fuzzing smoke run (FUZZ_SMOKE=): the root run has just fuzzed
# the same sources in a path with a blank, and fuzzing never reads the checkout's permissions.
set -euo pipefail

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
head=$(git -C "$repo" rev-parse HEAD)
jobs=${JOBS:-$(nproc)}
user=""
top=$(mktemp -d)   # mode 0700
usertop=""

cleanup() {
  [ -n "$usertop" ] && rm -rf "$usertop"
  rm -rf "$top"
  if [ -n "$user" ]; then userdel "$user" 2>/dev/null || true; fi
}
trap cleanup EXIT

say() { printf '\n=== fresh clone: %s\n' "$*"; }

# Clones HEAD into "$1/fresh clone/quorvantel", whose parent has mode 0700.
clone_into() {
  mkdir -m 700 "$1/fresh clone"
  git clone -q --no-checkout "$repo" "$1/fresh clone/quorvantel"
  git -C "$1/fresh clone/quorvantel" checkout -q --detach "$head"
}

# Runs `make run` in checkout $1 under a pseudo-terminal of 80x25, as user $2 (empty: root),
# sends Escape once the list is shown and checks the farewell and status 0.
run_in_pty() {
  local checkout=$1 as=$2 work log input status=""
  work=$(mktemp -d)
  log=$work/typescript
  input=$work/keys
  mkfifo "$input"
  local command="stty cols 80 rows 25 && make run JOBS=$jobs"
  local -a prefix=()
  if [ -n "$as" ]; then
    chown "$as" "$work"
    prefix=(runuser -u "$as" --)
  fi
  # The FIFO opened for reading and writing keeps script's input open until the key is sent.
  exec 3<>"$input"
  (cd "$checkout" && "${prefix[@]}" script -qfec "$command" "$log" <&3 >/dev/null) &
  local pid=$!
  local deadline=$((SECONDS + 300))
  until grep -q 'Matching files:' "$log" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      echo "make run showed no list:"; cat -v "$log" 2>/dev/null | tail -n 20
      exec 3>&-
      wait "$pid" || true
      rm -rf "$work"
      return 1
    fi
    sleep 0.1
  done
  printf '\033' >&3
  wait "$pid" || status=$?
  exec 3>&-
  status=${status:-0}
  local farewell=0
  grep -q 'Thanks for using QUORVANTEL!' "$log" || farewell=1
  if [ "$status" != 0 ] || [ $farewell != 0 ]; then
    echo "make run ended with status $status (farewell shown: $([ $farewell = 0 ] && echo yes || echo no)):"
    cat -v "$log" | tail -n 20
    rm -rf "$work"
    return 1
  fi
  echo "make run: the list, Escape, the farewell and status 0"
  rm -rf "$work"
}

if [ "$(id -u)" != 0 ]; then
  echo "fresh_clone.sh runs as root: it installs the packages and makes a user" >&2
  exit 1
fi

say "root, in $top/fresh clone/quorvantel"
clone_into "$top"
make --no-print-directory -C "$top/fresh clone/quorvantel" test JOBS="$jobs"
run_in_pty "$top/fresh clone/quorvantel" ""

if ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
  say "no useradd or runuser here: no run as an ordinary user"
  exit 0
fi
user=qvfresh$$
if ! useradd --no-create-home --home-dir /nonexistent --shell /bin/sh "$user"; then
  user=""
  say "useradd failed: no run as an ordinary user"
  exit 0
fi
usertop=$(mktemp -d)
chown "$user:" "$usertop"
say "user $user, in $usertop/fresh clone/quorvantel"
clone_into "$usertop"
chown -R "$user:" "$usertop"
(cd "$usertop" && runuser -u "$user" -- env HOME="$usertop" \
  make --no-print-directory -C "$usertop/fresh clone/quorvantel" test JOBS="$jobs" FUZZ_SMOKE=)
run_in_pty "$usertop/fresh clone/quorvantel" "$user"
say "passed"
