# shellcheck shell=bash
# Shared by scripts/test, scripts/demo and scripts/package: package installation, the build,
# and quiet steps whose output goes to a log.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOOL_PACKAGES=(qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-tools-dev qt6-l10n-tools cmake ninja-build g++ fonts-noto-cjk
    pkg-config libmosquitto-dev zlib1g-dev)
PACKAGE_PACKAGES=(dpkg-dev file help2man gzip)
SCREENSHOT_PACKAGES=(xvfb xauth imagemagick x11-utils xdotool)
PACKAGE_CHECK_PACKAGES=(lintian desktop-file-utils appstream)
TEST_PACKAGES=(mbpoll libmodbus-dev python3-pymodbus pkg-config locales socat ser2net prometheus mosquitto mosquitto-clients influxdb "${PACKAGE_PACKAGES[@]}" "${PACKAGE_CHECK_PACKAGES[@]}"
    "${SCREENSHOT_PACKAGES[@]}")
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The benchmark's own: its peers (mbpoll and libmodbus), and callgrind, which counts
# instructions per poll.
BENCH_PACKAGES=(mbpoll libmodbus-dev pkg-config valgrind)

# A command as root: directly when we are root (a minimal system has no sudo), else through
# sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# A package file of ours, with the packages it depends on.
install_local_package() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$1")"
}

configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir"
}

# step LABEL COMMAND...: shows "LABEL…", sends the command's output to $log (set by the
# caller), and on failure names the log and shows its end.
step() {
    local label="$1"
    shift
    echo "$label…"
    if ! "$@" >>"$log" 2>&1; then
        echo "failed: $label. The whole output is in $log; its end:" >&2
        tail -n 25 "$log" >&2
        exit 1
    fi
}
