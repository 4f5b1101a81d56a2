#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the plug-in need, when any is missing.
set -euo pipefail

packages=(
    juce-modules-source cmake ninja-build g++ pkgconf ccache patch
    libgtest-dev libbenchmark-dev libfftw3-dev
    libflac-dev libvorbis-dev libogg-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libxtst-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev
    xvfb xauth xclip openbox x11-utils libgl1-mesa-dri fonts-open-sans fonts-font-awesome locales-all python3 procps
    lilv-utils
    qemu-user
    ardour
    clang-format
)

# libcurl's development packages (OpenSSL, GnuTLS or NSS flavour) exclude one another, and any of
# them serves: the one already installed stays, and only without one is the OpenSSL one added.
curl_packages=(libcurl4-openssl-dev libcurl4-gnutls-dev libcurl4-nss-dev)
curl_dev=libcurl4-openssl-dev
for package in "${curl_packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        curl_dev="$package"
        break
    fi
done
packages+=("$curl_dev")

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
