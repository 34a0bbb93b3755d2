#!/usr/bin/env bash
# Installs what building and testing Corvid 98 needs on Debian 12.
set -euo pipefail
packages=(build-essential cmake zlib1g-dev libsqlite3-dev libgtest-dev libgmock-dev
          libbenchmark-dev libssl-dev clang-format locales)
# The desktop program: Qt without its recommended extras, a font for offscreen rendering, and an
# X server for screenshots of real windows.
desktop=(qt6-base-dev fonts-dejavu-core xvfb xauth)
Missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
missing=($(Missing "${packages[@]}"))
missing_desktop=($(Missing "${desktop[@]}"))
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_desktop[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
  fi
  if [ ${#missing_desktop[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
      "${missing_desktop[@]}"
  fi
fi
# The command-line tests show dates and numbers in a German locale too.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
