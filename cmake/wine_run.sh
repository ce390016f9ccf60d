#!/bin/sh
# How the build runs a Windows program of its own (the tests, at build time
# and by ctest): "wine_run.sh PREFIX WINE PROGRAM ARGS...".  Wine's prefix
# is WINEPREFIX where the caller set one, else PREFIX, the build folder's
# own: never the user's default ~/.wine.  Quiet, and without wine's crash
# debugger (with it, a crashing program now and then exits 0).
prefix="$1"
wine="$2"
shift 2
WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
exec "$wine" "$@"
