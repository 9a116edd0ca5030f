#!/usr/bin/env bash
# Runs a command inside a private headless KDE Plasma-like session: its own
# session bus with accessibility on, KWin (kwin_wayland on a virtual output,
# without its screen locker, with Xwayland) and the desktop portal with its
# KDE backend, which starts on demand on that bus and has granted a keyboard
# once before the command runs (no dialog: KDE asks only when the screen is
# shared too). Sets WAYLAND_DISPLAY, DISPLAY (KWin's Xwayland, for X11
# windows beside the native ones), DBUS_SESSION_BUS_ADDRESS,
# QT_QPA_PLATFORM=wayland, XDG_CURRENT_DESKTOP=KDE and KELPO_KDE=1. As root
# everything runs as the unprivileged user kelpo-wayland (created when
# missing). Where the session cannot start, the command still runs, on the
# offscreen platform with KELPO_NO_WAYLAND set to the reason, so that a test
# can skip saying why. Every process of the session is stopped by its id at
# the end.
set -uo pipefail
user=kelpo-wayland

no_wayland() {
  echo "with-kde: $1" >&2
  export KELPO_NO_WAYLAND="$1" QT_QPA_PLATFORM=offscreen
  unset WAYLAND_DISPLAY DISPLAY
  shift
  exec "$@"
}

for tool in kwin_wayland dbus-daemon busctl dbus-update-activation-environment /usr/libexec/xdg-desktop-portal \
            python3; do
  command -v "$tool" >/dev/null 2>&1 ||
    no_wayland "$tool is missing (scripts/install-deps.sh test installs it)" "$@"
done
[ -e /usr/share/xdg-desktop-portal/portals/kde.portal ] ||
  no_wayland "the KDE desktop portal is missing (scripts/install-deps.sh test installs it)" "$@"
if [ "$(id -u)" -eq 0 ]; then
  id "$user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" 2>/dev/null
  id "$user" >/dev/null 2>&1 || no_wayland "there is no unprivileged user to run the session as" "$@"
  # Where X servers put their sockets; made at boot on a desktop, missing
  # in a bare container.
  [ -d /tmp/.X11-unix ] || install -d -m 1777 /tmp/.X11-unix
  exec runuser -u "$user" -- "$0" "$@"
fi

# The session's folder and processes, stopped at the end.
. "$(dirname "$0")/desktop-session.sh"
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data \
       XDG_CACHE_HOME=$tmp/cache XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$tmp/bin"
chmod 700 "$XDG_RUNTIME_DIR"
# KWin's own default layout ("us", which has € as EuroSign), whatever the
# machine's environment says.
unset DISPLAY WAYLAND_DISPLAY XKB_DEFAULT_RULES XKB_DEFAULT_MODEL XKB_DEFAULT_LAYOUT XKB_DEFAULT_VARIANT \
      XKB_DEFAULT_OPTIONS

# The bus in the foreground of a background job: what the services it
# starts say goes to its log.
dbus-daemon --session --nofork --print-address=3 3>"$tmp/bus.address" >"$tmp/bus.log" 2>&1 &
pids+=($!)
for _ in $(seq 250); do
  [ -s "$tmp/bus.address" ] && break
  sleep 0.02
done
[ -s "$tmp/bus.address" ] || fail "no session bus: $(tail -1 "$tmp/bus.log")" "$@"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$tmp/bus.address")
export DBUS_SESSION_BUS_ADDRESS
# Accessibility on, so that a test can press buttons and read messages.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1

# /usr/bin/kwin_wayland carries the file capability cap_sys_resource. Where
# the capability bounding set lacks it (containers, some VMs) exec fails
# with "Operation not permitted"; a plain copy carries none. The copy keeps
# the name kwin_wayland: KWin's Qt platform plugin goes by the program name.
kwin=$(command -v kwin_wayland)
if ! "$kwin" --version >/dev/null 2>&1; then
  cp "$kwin" "$tmp/bin/kwin_wayland" || fail "kwin_wayland cannot run and cannot be copied" "$@"
  kwin=$tmp/bin/kwin_wayland
fi
# KWin starts the programs it is given once its Xwayland is up, with DISPLAY
# set to it: this one writes that down.
printf '#!/bin/sh\necho "$DISPLAY" >"%s/display.new" && mv "%s/display.new" "%s/display"\n' "$tmp" "$tmp" "$tmp" \
  >"$tmp/bin/tell-display"
chmod +x "$tmp/bin/tell-display"
started=$(date +%s%N)
# --no-lockscreen: KWin's own screen locker would lock the session after
# five idle minutes, and every key would go to the lock screen.
"$kwin" --virtual --no-lockscreen --xwayland --width 1280 --height 800 --socket kelpo-kwin \
  "$tmp/bin/tell-display" >"$tmp/kwin.log" 2>&1 &
kwin_pid=$!
pids+=("$kwin_pid")
for _ in $(seq 500); do
  [ -S "$XDG_RUNTIME_DIR/kelpo-kwin" ] && [ -s "$tmp/display" ] && busctl --user status org.kde.KWin >/dev/null 2>&1 &&
    break
  kill -0 "$kwin_pid" 2>/dev/null || break
  sleep 0.02
done
if ! [ -S "$XDG_RUNTIME_DIR/kelpo-kwin" ] || ! busctl --user status org.kde.KWin >/dev/null 2>&1; then
  fail "kwin_wayland did not start: $(grep -v '^ ' "$tmp/kwin.log" | tail -1)" "$@"
fi
# A whole path: programs started with another XDG_RUNTIME_DIR still find it.
export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/kelpo-kwin QT_QPA_PLATFORM=wayland KELPO_KDE=1
if [ -s "$tmp/display" ]; then
  DISPLAY=$(cat "$tmp/display")
  export DISPLAY
else
  echo "with-kde: KWin's Xwayland did not start, so there is no DISPLAY: $(tail -1 "$tmp/kwin.log")" >&2
fi
up=$(( ($(date +%s%N) - started) / 1000000 ))
# The portal and its KDE backend start on demand with this environment.
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR \
  HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME >/dev/null 2>&1

# A freshly started KDE portal turns down the first session (response 2,
# "there is no screen to select") until it has seen KWin's output. On a
# desktop it runs long before anyone types; here an empty keyboard session
# is asked for until one is granted, and closed again.
python3 "$(dirname "$0")/../tests/support/portal_keys.py" probe >"$tmp/probe.log" 2>&1
probe=$?
granted=$(( ($(date +%s%N) - started) / 1000000 ))
if [ $probe -ne 0 ]; then
  fail "the desktop portal granted no keyboard: $(tail -1 "$tmp/probe.log"); $(grep -i 'kde\|portal' "$tmp/bus.log" | tail -1)" "$@"
fi
echo "with-kde: KWin up after $up ms, the portal granted a keyboard after $granted ms ($(tail -1 "$tmp/probe.log"))" >&2
"$@"
