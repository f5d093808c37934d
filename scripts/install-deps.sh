#!/bin/sh
# Installs the Debian 12 packages that Quillary builds and tests against.
# Idempotent: asks apt only for what is missing, and updates the package
# lists only when something is.
set -eu

PACKAGES="
  build-essential
  cmake
  ninja-build
  ccache
  pkg-config
  libsqlite3-dev
  libyaml-dev
  libicu-dev
  libfmt-dev
  nlohmann-json3-dev
  googletest
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libsecret-1-dev
  dbus-daemon
  gnome-keyring
  libcurl4-openssl-dev
  libxml2-dev
  libssl-dev
  openssl
  libcpp-httplib-dev
  ffmpeg
  libavformat-dev
  libavcodec-dev
  libswresample-dev
  libavutil-dev
  libsoxr-dev
  libtesseract-dev
  tesseract-ocr-eng
  tesseract-ocr-deu
  libleptonica-dev
  libzxing-dev
  libheif-dev
  libopenblas-dev
  portaudio19-dev
  libfftw3-dev
  zlib1g-dev
  libhwy-dev
  libcld2-dev
  python3-numpy
  python3-scipy
  python3-torch
  espeak-ng
  sox
  pocketsphinx-testdata
  nodejs
  curl
  qt6-base-dev
  qt6-svg-dev
  fonts-dejavu-core
  xvfb
  openbox
  at-spi2-core
  python3-pyatspi
  imagemagick
  xdotool
  x11-utils
"

missing=""
for pkg in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
