#!/usr/bin/env bash
# Installs what building and testing Corvid 98 needs on Debian 12.
set -euo pipefail
packages=(build-essential cmake zlib1g-dev libsqlite3-dev libgtest-dev libgmock-dev
          libbenchmark-dev libssl-dev clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
