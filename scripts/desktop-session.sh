# Sourced by the scripts that run a command inside a private headless
# desktop session (with-gnome.sh, with-kde.sh): a private folder ($tmp),
# the ids of the processes the session starts ($pids, to be filled in), and
# at the end every one of them, those started on demand on its session bus
# and all their children stopped by their ids. fail REASON COMMAND... stops
# the session and runs the command without it (no_wayland, defined by the
# sourcing script).
tmp=$(mktemp -d)
pids=()
# The processes started here, the ones started on demand on the session bus,
# and all their children (Xwayland is KWin's).
descendants() {
  ps -e -o pid=,ppid= | awk -v roots="$*" '
    BEGIN { n = split(roots, r, " "); for (i = 1; i <= n; i++) keep[r[i]] = 1 }
    { parent[$1] = $2 }
    END {
      do { added = 0; for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; added = 1 } } while (added)
      for (p in keep) print p
    }'
}
# Still running: a process that has ended but was not reaped yet (its
# parent, the bus, is gone) counts as ended.
running() {
  local stat
  { read -r stat </proc/"$1"/stat; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
cleanup() {
  local all bus p left
  bus=$(busctl --user list --no-legend 2>/dev/null | awk '$2 ~ /^[0-9]+$/ {print $2}' | sort -u)
  all=$(descendants "${pids[@]}" $bus)
  if [ -n "$all" ]; then
    kill $all 2>/dev/null
    for _ in $(seq 50); do
      left=
      for p in $all; do running "$p" && left=1; done
      [ -z "$left" ] && break
      sleep 0.02
    done
    kill -9 $all 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  local reason=$1
  shift
  cleanup
  trap - EXIT
  no_wayland "$reason" "$@"
}
