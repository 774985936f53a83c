#!/usr/bin/env bash
# Installs everything Paginor needs to build, run and test on Debian bookworm:
# the Debian packages, and Yoga 3.0.4 taken from the react-native npm package.
# Idempotent: a second run only checks what is there and takes seconds.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build_deps=(build-essential cmake pkg-config git ca-certificates)
lib_deps=(libfreetype-dev libharfbuzz-dev libxml2-dev libzip-dev zlib1g-dev libcurl4-openssl-dev
          libzint-dev libstb-dev nlohmann-json3-dev libgumbo-dev uuid-dev libjemalloc-dev)
runtime_deps=(fonts-wqy-zenhei)
test_deps=(ninja-build libgtest-dev libbenchmark-dev libxml2-utils python3 clang libclang-rt-14-dev
           fonts-dejavu-core fonts-noto-cjk fonts-freefont-ttf zbar-tools
           xfonts-scalable)  # Type 1 (.pfb) fonts, which cannot be subset
node_deps=()
command -v npm >/dev/null 2>&1 || node_deps=(npm)

want=("${build_deps[@]}" "${lib_deps[@]}" "${runtime_deps[@]}" "${test_deps[@]}" "${node_deps[@]}")
missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
else
  echo "setup: Debian packages present"
fi

# Yoga 3.0.4 is the folder ReactCommon/yoga/yoga of react-native 0.74.7, unchanged.
yoga_dir="$top/build/deps/yoga"
if [ ! -f "$yoga_dir/yoga/Yoga.h" ]; then
  echo "setup: fetching Yoga 3.0.4 (react-native@0.74.7)"
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent react-native@0.74.7 >/dev/null)
  tarball=$(ls "$tmp"/react-native-0.74.7.tgz)
  tar -xzf "$tarball" -C "$tmp" package/ReactCommon/yoga/yoga package/LICENSE
  rm -rf "$yoga_dir"
  mkdir -p "$yoga_dir"
  cp -r "$tmp/package/ReactCommon/yoga/yoga" "$yoga_dir/yoga"
  cp "$tmp/package/LICENSE" "$yoga_dir/LICENSE"
else
  echo "setup: Yoga present"
fi
