#!/bin/sh
# Compiles de_DE.UTF-8 into $1 for the locale-independence tests. Never fails the build: without
# the locale sources the tests that need it skip themselves.
mkdir -p "$1"
localedef -i de_DE -f UTF-8 "$1/de_DE.UTF-8" >/dev/null 2>&1 || true
touch "$1/.stamp"
