#!/usr/bin/env bash
# Runs every test of a build made with AddressSanitizer and UndefinedBehaviorSanitizer (`make sanitize`).
# Usage: run-suite.sh <build folder> <parallel jobs>
#
# A memory error or undefined behaviour ends any process of the client or the tests. Leaks are
# checked in every process that does not run GTK. GTK 4.8 leaks by itself (its icon theme; a list in
# its X11 key handling, on every typed key), and so does Mesa's GL driver, which is even unloaded
# before the report. GLib and GTK are built without frame pointers, so their leaks come out as
# "allocated by g_malloc" with no caller: a suppression that matched them would hide the client's
# own GLib and GTK leaks too, so those processes run without the leak check instead.
set -uo pipefail
build=$1 jobs=$2

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# GLib's slice allocator hands out blocks of its own pages, which AddressSanitizer cannot watch.
export G_SLICE=always-malloc G_DEBUG=gc-friendly
asan=halt_on_error=1:check_initialization_order=1
# The tests that run GTK in-process: the desktop ones, and the icon-theme lookup.
gtk_outside_desktop='^EveryHicolorSize/IconResource\.IconThemeFindsTheAppIcon'

cd "$build" || exit 1
status=0
ASAN_OPTIONS=$asan:detect_leaks=1 ctest --output-on-failure -j "$jobs" -LE desktop -E "$gtk_outside_desktop" || status=1
ASAN_OPTIONS=$asan:detect_leaks=0 ctest --output-on-failure -j "$jobs" -L desktop || status=1
ASAN_OPTIONS=$asan:detect_leaks=0 ctest --output-on-failure -j "$jobs" -R "$gtk_outside_desktop" || status=1
exit $status
