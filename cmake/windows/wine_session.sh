#!/bin/sh
# wine_session.sh start|stop: the session of the Windows tests: an X server
# of its own (Xvfb; its display is written to $CORVANA_WINE_DISPLAY_FILE) and
# the wineserver of their prefix (WINEPREFIX, in the build folder), started
# once before them and stopped after. Every Windows program a test starts
# gets this display in its environment: under wine, a program that another
# one starts found no display when the test's first program had none.
# Every standard stream is redirected: a server that keeps the test runner's
# output pipe open holds it until the server ends on its own.
set -u
pid_file="$CORVANA_WINE_DISPLAY_FILE.pid"
case "$1" in
  start)
    mkdir -p "$WINEPREFIX" "$(dirname "$CORVANA_WINE_DISPLAY_FILE")"
    rm -f "$CORVANA_WINE_DISPLAY_FILE"
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$CORVANA_WINE_DISPLAY_FILE.number" \
      </dev/null >/dev/null 2>&1 &
    echo $! >"$pid_file"
    for _ in $(seq 100); do
      [ -s "$CORVANA_WINE_DISPLAY_FILE.number" ] && break
      sleep 0.1
    done
    [ -s "$CORVANA_WINE_DISPLAY_FILE.number" ] || { echo "Xvfb did not start" >&2; exit 1; }
    DISPLAY=":$(cat "$CORVANA_WINE_DISPLAY_FILE.number")"
    export DISPLAY
    echo "$DISPLAY" >"$CORVANA_WINE_DISPLAY_FILE"
    wineserver -p </dev/null >/dev/null 2>&1
    # The prefix is made (16-20 s the first time) and the server is warm.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null
    rm -f "$pid_file" "$CORVANA_WINE_DISPLAY_FILE" "$CORVANA_WINE_DISPLAY_FILE.number"
    exit 0
    ;;
  *)
    echo "usage: wine_session.sh start|stop" >&2
    exit 2
    ;;
esac
