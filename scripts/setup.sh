#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need (skipped when all are present).
# Runs as root, or through sudo for a normal user.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source            # JUCE 7.0.5 with its CMake package, LV2 and VST3 SDKs
    libgtest-dev libbenchmark-dev  # tests and benchmarks
    lilv-utils lv2-dev             # lv2info and LV2's core vocabulary for the bundle checks
    sordi                          # sord_validate, which checks the LV2 bundle against the LV2 schemas
    ardour                         # ardour7-lua: the plug-in in a real DAW, headless (tests/ardour)
    xvfb xauth                     # editor and Standalone checks without a display
    fonts-manrope                  # the editor's embedded label font
    clang-14 libclang-rt-14-dev    # sanitizer and fuzz builds of the tests (scripts/sanitizers.sh)
    clang-format-14                # the source format check (scripts/check-format.sh)
    llvm-14                        # llvm-symbolizer, for file and line numbers in sanitizer reports
    help2man                       # auralith-render's manual page, from its --help
    file                           # CPack's Depends computation (dpkg-shlibdeps) and the install checks
    lintian man-db desktop-file-utils  # checks of the Debian package, its manual pages and menu entry
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
