#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when they are all present.
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config git patch xz-utils
      libssl-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev
      libpugixml-dev libzip-dev libarchive-dev libcurl4-openssl-dev
      libstb-dev libwebp-dev libtiff-dev libgif-dev
      libspdlog-dev libfmt-dev libboost-dev nlohmann-json3-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      zip unzip libarchive-tools python3
      clang libtsan2 valgrind   # test.sh's Clang and ThreadSanitizer builds, the Valgrind check
      ccache)                   # rebuilds of an unchanged source come from its cache
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v npm >/dev/null || { echo "setup: npm is needed to fetch the engine source" >&2; exit 1; }
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
