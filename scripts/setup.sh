#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-format pkg-config
  qt6-base-dev libqt6sql6-ibase qt6-image-formats-plugins libqt6svg6 libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  fonts-urw-base35 xvfb openbox xdotool imagemagick x11-utils xclip
  qt6-translations-l10n
  debhelper dpkg-dev lintian appstream
  at-spi2-core gir1.2-atspi-2.0 python3-gi python3-pyatspi dbus-x11
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  # The server package would start the system's own Firebird service; scripts/server.sh runs
  # its binaries for the user instead, so no service is started while installing.
  guard=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    guard=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$guard" >/dev/null
    "${sudo_cmd[@]}" chmod 755 "$guard"
  fi
  status=0
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
  [ -z "$guard" ] || "${sudo_cmd[@]}" rm -f "$guard"
  if [[ " ${missing[*]} " == *" firebird3.0-server "* ]] && [ -d /run/systemd/system ]; then
    "${sudo_cmd[@]}" systemctl disable --quiet firebird3.0.service 2>/dev/null || true
  fi
  exit "$status"
fi
