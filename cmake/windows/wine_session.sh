#!/bin/sh
# wine_session.sh start|stop: the wineserver of the Windows tests' prefix
# (WINEPREFIX, in the build folder), started once before them and stopped
# after. Every standard stream is redirected: a wineserver that keeps the
# test runner's output pipe open holds it until the server ends on its own.
set -u
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    # The prefix is made (16-20 s the first time) and the server is warm.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    exit 0
    ;;
  *)
    echo "usage: wine_session.sh start|stop" >&2
    exit 2
    ;;
esac
