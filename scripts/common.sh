# Shared by the set-up scripts: installs the Debian packages that are missing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${GAL_BUILD_DIR:-$ROOT/build}"

# What the program needs to build and run.
RUN_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n libgl-dev libxkbcommon-dev
              libvips-dev libexiv2-dev fonts-liberation fonts-dejavu-core xdg-utils ffmpeg)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=()
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        # Waits for another apt run to finish instead of failing on its lock.
        as_root apt-get -o DPkg::Lock::Timeout=600 update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
            --no-install-recommends "${missing[@]}"
    fi
}

# Configures a build folder: a new one with Ninja, one made before with its own generator
# (CMake refuses another generator for a folder it configured).
configure_in() {  # folder, cmake arguments
    local folder="$1" generator=(-G Ninja)
    shift
    [ ! -f "$folder/CMakeCache.txt" ] || generator=()
    cmake -S "$ROOT" -B "$folder" "${generator[@]}" "$@"
}

configure_and_build() {
    configure_in "$BUILD" "$@"
    cmake --build "$BUILD" --parallel
}
