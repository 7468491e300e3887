#!/bin/bash
# Runs a command under a virtual display and a session bus of its own, with
# private runtime, configuration, cache and settings folders, so that GUI
# tests can run side by side and never see the user's files.
tmp=$(mktemp -d)
mkdir -p "$tmp/run" "$tmp/config" "$tmp/cache" "$tmp/settings"
chmod 700 "$tmp" "$tmp/run"
export XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache"
export VEXO_SETTINGS_DIR="$tmp/settings" VEXO_GUI_TMP="$tmp" GDK_BACKEND=x11
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$@"
rc=$?
rm -rf "$tmp"
exit $rc
