#!/usr/bin/env bash
# The installed product, checked where users and hosts meet it.
#
#     check-install.sh destdir    `cmake --install` of the build into a temporary DESTDIR (prefix /usr)
#     check-install.sh package    as root: the Debian package is built with CPack and checked by lintian,
#                                 installed with apt-get, checked in place, purged; then nothing of it
#                                 may remain. Without root it exits 77 (skipped; the destdir check runs).
#
# In both the tree must hold the bundles where hosts search, the app and the renderer on PATH, the menu
# entry, icons, manual pages and documentation, nothing else and nothing that refers to the build tree;
# lilv finds the LV2 plug-in and JUCE's hosting finds and runs the VST3 and LV2 plug-ins there.
#
# As root the package is installed inside a private mount namespace whose /usr, /etc and /var are
# overlays of the real ones (when the kernel allows it), so that the machine and anything running on
# it never see the package; AURALITH_PACKAGE_TEST_DIRECT=1 installs into the real system instead.
#
# Environment (set by tests/install/CMakeLists.txt): AURALITH_BUILD_DIR, AURALITH_SOURCE_DIR,
# AURALITH_VERSION, AURALITH_PACKAGE_NAME, AURALITH_PRODUCT_NAME, AURALITH_LV2_URI, AURALITH_FIND_PLUGIN.
set -euo pipefail
# (Output is captured before grep -q reads it: grep stopping early must not fail the pipeline.)
mode=${1:?destdir or package}
build=$AURALITH_BUILD_DIR source=$AURALITH_SOURCE_DIR version=$AURALITH_VERSION
pkg=$AURALITH_PACKAGE_NAME product=$AURALITH_PRODUCT_NAME uri=$AURALITH_LV2_URI
find_plugin=$AURALITH_FIND_PLUGIN
skipped=77

if [ "$mode" = package ] && [ "$(id -u)" -ne 0 ]; then
    echo "not root: the package is not installed (the destdir check covers the tree)"
    exit $skipped
fi

# Re-run inside a private mount namespace with overlays (see above), when the kernel allows it.
if [ "$mode" = package ] && [ "${AURALITH_PACKAGE_TEST_DIRECT:-0}" != 1 ] && [ -z "${AURALITH_IN_OVERLAY:-}" ] &&
   unshare --mount --propagation private true 2>/dev/null; then
    cannot_mount=86
    layers=$(mktemp -d)
    status=0
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare --mount --propagation private env AURALITH_IN_OVERLAY=1 LAYERS="$layers" sh -c '
        mount -t tmpfs auralith-overlay "$LAYERS" || exit '$cannot_mount'
        for d in usr etc var; do
            mkdir -p "$LAYERS/$d/upper" "$LAYERS/$d/work"
            mount -t overlay overlay -o "lowerdir=/$d,upperdir=$LAYERS/$d/upper,workdir=$LAYERS/$d/work" "/$d" ||
                exit '$cannot_mount'
        done
        exec "$0" "$@"' "$0" "$@" || status=$?
    rmdir "$layers"
    [ $status -eq $cannot_mount ] || exit $status
    echo "overlay mounts are not allowed here: installing into the real system"
fi

work=$(mktemp -d)
home="$work/home"
mkdir -p "$home"
failures=0
problem() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

arch_folder="$(uname -m)-linux"
lv2_bundle="lib/lv2/$product.lv2"
vst3_bundle="lib/vst3/$product.vst3"

# Entries relative to the prefix that must exist: kind|path (a glob for the LV2 binary's name).
required=(
    "exe|bin/auralith-render"
    "exe|bin/$pkg"
    "file|$lv2_bundle/manifest.ttl"
    "file|$lv2_bundle/dsp.ttl"
    "elf|$lv2_bundle/*.so"
    "elf|$vst3_bundle/Contents/$arch_folder/$product.so"
    "file|share/applications/$pkg.desktop"
    "file|share/icons/hicolor/48x48/apps/$pkg.png"
    "file|share/man/man1/auralith-render.1.gz"
    "file|share/man/man1/$pkg.1.gz"
    "file|share/doc/$pkg/README.md"
    "file|share/doc/$pkg/LICENSE"
    "file|share/doc/$pkg/LICENSE-Manrope.txt"
    "file|share/doc/$pkg/copyright"
)
# Every installed file lies under one of these (relative to the prefix).
allowed_prefixes=(
    "bin/auralith-render" "bin/$pkg" "$lv2_bundle/" "$vst3_bundle/" "share/applications/$pkg.desktop"
    "share/icons/hicolor/" "share/man/man1/auralith-render.1.gz" "share/man/man1/$pkg.1.gz" "share/doc/$pkg/"
)

# check_tree PREFIX FILE_LIST: the installed files (absolute paths, one a line) under PREFIX (/usr or
# <destdir>/usr); PREFIX is the real /usr after a package install.
check_tree() {
    local prefix=$1 files=$2 system=0
    [ "$prefix" = /usr ] && system=1

    for entry in "${required[@]}"; do
        IFS='|' read -r kind path <<<"$entry"
        local target
        target=$(compgen -G "$prefix/$path" | sed -n 1p || true)
        case "$kind" in
            exe) [[ -f "$target" && -x "$target" ]] || problem "$prefix/$path is not an executable file" ;;
            elf) grep -q '^ELF 64-bit LSB shared object' <<<"$(file -b "$target" 2>/dev/null)" ||
                     problem "$prefix/$path is not a shared object" ;;
            file) [ -s "$target" ] || problem "$prefix/$path is missing or empty" ;;
        esac
    done

    local count=0
    while IFS= read -r f; do
        [ -n "$f" ] || continue
        count=$((count + 1))
        local relative=${f#"$prefix"/} ok=0
        [ "$relative" != "$f" ] || { problem "installed outside $prefix: $f"; continue; }
        for allowed in "${allowed_prefixes[@]}"; do
            [[ "$relative" == "$allowed"* ]] && ok=1
        done
        [ $ok -eq 1 ] || problem "unexpected installed file $f"
        # Nothing may point back at the build tree or at the sources (a bare source path could be as
        # short as /src, so its source folders are looked for).
        if grep -qF -e "$build" -e "$source/src/" -e "$source/tools/" -e "$source/resources/" \
                -e "$source/packaging/" "$f"; then
            problem "$f refers to the build or source tree"
        fi
        if grep -q '^ELF' <<<"$(file -b "$f")"; then
            if grep -qE 'RPATH|RUNPATH' <<<"$(readelf -d "$f")"; then
                problem "$f carries a library search path: $(readelf -d "$f" | grep -E 'RPATH|RUNPATH')"
            fi
            if grep -q 'not found' <<<"$(ldd "$f")"; then
                problem "$f needs libraries that are not installed: $(ldd "$f" | grep 'not found' | tr -s ' \n' ' ')"
            fi
        fi
        # Icons must have the size of their theme folder.
        if [[ "$relative" =~ ^share/icons/hicolor/([0-9]+)x([0-9]+)/apps/ ]]; then
            local size="${BASH_REMATCH[1]} x ${BASH_REMATCH[2]}"
            grep -q "PNG image data, $size," <<<"$(file -b "$f")" || problem "$f is not a $size PNG: $(file -b "$f")"
        fi
    done <<<"$files"
    [ $count -gt 0 ] || problem "no installed files under $prefix"

    # The renderer runs and says the version; installed by the package, it is the one on PATH.
    local render="$prefix/bin/auralith-render"
    if [ $system -eq 1 ]; then
        render=$(command -v auralith-render || true)
        [ "$render" = /usr/bin/auralith-render ] || problem "auralith-render on PATH is '$render', not /usr/bin/auralith-render"
        render=auralith-render
    fi
    local said
    said=$(HOME="$home" "$render" --version 2>&1 | sed -n 1p || true)
    [ "$said" = "auralith-render ($product) $version" ] || problem "auralith-render --version says '$said'"

    # Manual pages: readable by man, with a NAME section that mandb can index.
    for page in auralith-render "$pkg"; do
        local file="$prefix/share/man/man1/$page.1.gz"
        if [ $system -eq 1 ]; then
            local found
            found=$(man -w "$page" 2>/dev/null || true)
            [ "$found" = "$file" ] || problem "man -w $page finds '$found', not $file"
        fi
        lexgrog "$file" >/dev/null 2>&1 || problem "$file has no NAME section that man-db can read"
        local text
        text=$(MANWIDTH=80 man -l "$file" 2>/dev/null || true)
        grep -q "^SYNOPSIS" <<<"$text" || problem "man $page has no synopsis"
        grep -q "$version" <<<"$text" || problem "man $page does not name the version $version"
    done
    grep -q -- "--version" <<<"$(MANWIDTH=80 man -l "$prefix/share/man/man1/auralith-render.1.gz" 2>/dev/null)" ||
        problem "auralith-render's manual page does not list its options"

    # The menu entry is valid and its command and icon are installed.
    local desktop="$prefix/share/applications/$pkg.desktop"
    desktop-file-validate "$desktop" || problem "$desktop does not validate"
    local exec icon
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -x "$prefix/bin/$exec" ] || problem "the menu entry runs '$exec', which is not in $prefix/bin"
    compgen -G "$prefix/share/icons/hicolor/*/apps/$icon.png" >/dev/null || problem "no icon '$icon' in the hicolor theme"

    # lilv finds the plug-in where it was installed (a private HOME keeps ~/.lv2 out).
    local lv2_dir="$prefix/lib/lv2"
    local lilv_env=(env -u LV2_PATH HOME="$home")
    [ $system -eq 1 ] || lilv_env=(env LV2_PATH="$lv2_dir" HOME="$home")
    grep -qxF "$uri" <<<"$("${lilv_env[@]}" lv2ls)" || problem "lv2ls does not list $uri"
    local bundle_uri
    bundle_uri=$("${lilv_env[@]}" lv2info "$uri" 2>/dev/null | sed -n 's/^[[:space:]]Bundle:[[:space:]]*//p' | sed -n 1p)
    local expected_bundle_uri="file://${lv2_dir// /%20}/${product// /%20}.lv2/"
    [ "$bundle_uri" = "$expected_bundle_uri" ] || problem "lv2info places $uri in '$bundle_uri', not $expected_bundle_uri"
    # LV2 versions have no major number: 1.3.0 is minorVersion 3, microVersion 0.
    local minor micro
    IFS=. read -r _ minor micro <<<"$version"
    grep -qE "lv2:minorVersion $minor ;" "$lv2_dir/$product.lv2/dsp.ttl" ||
        problem "the LV2 bundle does not describe minorVersion $minor (version $version)"
    grep -qE "lv2:microVersion $micro ;" "$lv2_dir/$product.lv2/dsp.ttl" ||
        problem "the LV2 bundle does not describe microVersion $micro (version $version)"

    # JUCE's hosting finds and runs both plug-ins; the VST3 one through the default search folders
    # when installed system-wide.
    local vst3_where="$prefix/lib/vst3"
    [ $system -eq 0 ] || vst3_where=--default-locations
    HOME="$home" "$find_plugin" vst3 "$vst3_where" "$prefix/$vst3_bundle" "$product" "$version" ||
        problem "JUCE's VST3 hosting does not find or run $prefix/$vst3_bundle"
    HOME="$home" "$find_plugin" lv2 "$lv2_dir" "$uri" "$product" "$version" ||
        problem "JUCE's LV2 hosting does not find or run $uri in $lv2_dir"
}

# The files installed under a DESTDIR.
check_destdir() {
    local destdir="$work/destdir"
    DESTDIR="$destdir" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; problem "cmake --install failed"; return; }
    local outside
    outside=$(find "$destdir" -mindepth 1 -maxdepth 1 ! -name usr)
    [ -z "$outside" ] || problem "installed outside the prefix: $outside"
    check_tree "$destdir/usr" "$(find "$destdir" -type f -o -type l | sort)"
}

# A listing of the system's files that a package could leave behind.
system_files() {
    find /usr /etc /opt /var/lib/dpkg/info -xdev 2>/dev/null |
        grep -vE '^/usr/share/icons/[^/]+/icon-theme\.cache$|^/usr/share/applications/mimeinfo\.cache$' | sort
}

installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"; }

check_package() {
    local out="$work/package"
    cpack --config "$build/CPackConfig.cmake" -B "$out" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; problem "cpack failed"; return; }
    local deb
    deb="$out/${pkg}_${version}_$(dpkg --print-architecture).deb"
    [ -f "$deb" ] || { problem "cpack made no $deb: $(ls "$out")"; return; }
    dpkg-query -W "$pkg" >/dev/null 2>&1 && grep -q '^[ih]' <<<"$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg")" &&
        { problem "$pkg is already installed on this machine"; return; }

    # lintian: no errors (warnings and notes are listed).
    local lint
    lint=$(lintian --pedantic --display-info "$deb" 2>/dev/null | grep -E '^[EWIPX]:' || true)
    echo "lintian: $(grep -c '^E:' <<<"$lint" || true) errors, $(grep -c '^W:' <<<"$lint" || true) warnings," \
         "$(grep -c '^I:' <<<"$lint" || true) notes, $(grep -c '^P:' <<<"$lint" || true) pedantic"
    grep -E '^[EW]:' <<<"$lint" || true
    ! grep -q '^E:' <<<"$lint" || problem "lintian reports errors"

    # Depends names the package of every library that an installed binary links.
    local depends depended unpacked="$work/unpacked"
    depends=$(dpkg-deb -f "$deb" Depends)
    depended=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
    dpkg-deb -x "$deb" "$unpacked"
    while IFS= read -r -d '' f; do
        grep -q '^ELF' <<<"$(file -b "$f")" || continue
        for lib in $(objdump -p "$f" | awk '$1 == "NEEDED" { print $2 }'); do
            local path owner
            path=$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64|x86_64/ && path == "" { path = $NF } END { print path }')
            owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | sed -n 1p | cut -d: -f1 || true)
            [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | sed -n 1p | cut -d: -f1 || true)
            [ -n "$owner" ] || { problem "${f#"$unpacked"} links $lib, which no installed package provides"; continue; }
            grep -qxF "$owner" <<<"$depended" ||
                problem "${f#"$unpacked"} links $lib (package '$owner'), which Depends lacks: $depends"
        done
    done < <(find "$unpacked" -type f -print0)
    echo "Depends: $depends"

    # Install it as a user would, then check it in place.
    local files_before packages_before
    files_before=$(system_files)
    packages_before=$(installed_packages)
    # Image-slimming dpkg settings may drop manual pages and documentation; this package keeps its own.
    apt_get install -o "DPkg::Options::=--path-include=/usr/share/doc/$pkg/*" \
        -o "DPkg::Options::=--path-include=/usr/share/man/man1/auralith-re*" "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log"; problem "apt-get install $deb failed"; return; }
    # Global: the exit trap purges these too when a check below stops the run.
    added=$(comm -13 <(echo "$packages_before") <(installed_packages) | grep -vxF "$pkg" || true)
    trap 'apt_get purge "$pkg" $added >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    [ -z "$added" ] || echo "apt-get also installed: $(tr '\n' ' ' <<<"$added")"

    local listed packaged
    listed=$(dpkg-query -L "$pkg" | while IFS= read -r p; do [ -d "$p" ] || echo "$p"; done | sort)
    packaged=$(cd "$unpacked" && find . -type f -o -type l | sed 's|^\.||' | sort)
    [ "$listed" = "$packaged" ] || problem "dpkg installed other files than the package holds:
$(diff <(echo "$packaged") <(echo "$listed") || true)"
    check_tree /usr "$listed"

    # Purge it (with what apt-get brought along): nothing may remain.
    # shellcheck disable=SC2086 # a list of package names
    apt_get purge "$pkg" $added >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; problem "apt-get purge failed"; }
    if dpkg-query -W "$pkg" >/dev/null 2>&1; then
        problem "dpkg still knows $pkg after the purge: $(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg")"
    fi
    local remaining
    remaining=$(comm -13 <(echo "$files_before") <(system_files))
    [ -z "$remaining" ] || problem "files remain after the purge: $remaining"
    while IFS= read -r f; do
        [ ! -e "$f" ] || problem "$f remains after the purge"
    done <<<"$listed"
}

trap 'rm -rf "$work"' EXIT
case "$mode" in
    destdir) check_destdir ;;
    package)
        [ -z "${AURALITH_IN_OVERLAY:-}" ] || echo "installing inside a private overlay of /usr, /etc and /var"
        check_package ;;
    *) echo "unknown mode $mode (destdir, package)"; exit 2 ;;
esac

if [ $failures -ne 0 ]; then
    echo "$failures problems"
    exit 1
fi
echo "$mode: the installed product is where users and hosts look for it"
