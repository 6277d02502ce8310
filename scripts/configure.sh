# Sourced by the build scripts: the checkout's root, the compiler cache's base folder and one way to
# configure a build folder.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ccache keys on paths relative to the checkout, so another clone of the repository reuses its entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

# configure_build BUILD_DIR [cmake options...]: configures BUILD_DIR with Ninja when it is not yet
# configured. AURALITH_WARNINGS_AS_ERRORS=ON|OFF in the environment (the test command sets ON) is
# passed on, and then an existing folder is configured again too.
configure_build() {
    local build=$1
    shift
    if [ ! -f "$build/build.ninja" ] || [ -n "${AURALITH_WARNINGS_AS_ERRORS:-}" ]; then
        cmake -S "$root" -B "$build" -G Ninja "$@" \
            ${AURALITH_WARNINGS_AS_ERRORS:+-DAURALITH_WARNINGS_AS_ERRORS="$AURALITH_WARNINGS_AS_ERRORS"} >/dev/null
    fi
}
