#!/usr/bin/env bash
# The Debian package as a user gets it, in three steps that CTest runs:
#   check_package.sh build     BUILD VERSION          cpack -> BUILD/package/galventorium_VERSION_ARCH.deb
#   check_package.sh contents  BUILD VERSION SOURCE   control fields, files, desktop entry, AppStream, icons
#   check_package.sh installed BUILD VERSION TEST_BIN WALKER
#                                                     the installed program run by a user who cannot
#                                                     write its folder, which stays unchanged; WALKER
#                                                     checks the links of the sites it builds
set -euo pipefail

step=$1 BUILD=$2 VERSION=$3
ARCH=$(dpkg --print-architecture)
DEB="$BUILD/package/galventorium_${VERSION}_${ARCH}.deb"
PROGRAM=usr/lib/galventorium

fail() { echo "FAILED: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing (./scripts/test installs it)"; }

# A temporary root that a plain user can enter, removed at the end.
make_root() {
    TMP=$(mktemp -d)
    trap 'chmod -R u+w "$TMP" 2>/dev/null; rm -rf "$TMP"' EXIT
    chmod 755 "$TMP"
    ROOT="$TMP/root"
    dpkg-deb -x "$DEB" "$ROOT"
}

build() {
    need cpack
    need dpkg-shlibdeps
    rm -rf "$BUILD/package"
    cpack -G DEB -B "$BUILD/package" --config "$BUILD/CPackConfig.cmake" > "$BUILD/package.log" 2>&1 \
        || { cat "$BUILD/package.log" >&2; fail "cpack"; }
    [ -f "$DEB" ] || fail "no $DEB: $(ls "$BUILD/package")"
    echo "built $(basename "$DEB")"
}

contents() {
    local SOURCE=$4
    need desktop-file-validate
    need appstreamcli
    need identify
    make_root

    [ "$(dpkg-deb -f "$DEB" Package)" = galventorium ] || fail "package name"
    [ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "version $(dpkg-deb -f "$DEB" Version)"
    local depends
    depends=", $(dpkg-deb -f "$DEB" Depends),"
    # From shlibdeps, and the ones the program loads by name.
    for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-translations-l10n fonts-liberation fonts-dejavu-core \
             xdg-utils; do
        [[ "$depends" == *", $p "* || "$depends" == *", $p,"* ]] || fail "Depends lacks $p: $depends"
    done

    # The link in bin/ leads to the executable in the program folder.
    [ -L "$ROOT/usr/bin/galventorium" ] || fail "usr/bin/galventorium is not a link"
    [ "$(readlink "$ROOT/usr/bin/galventorium")" = "../lib/galventorium/galventorium" ] \
        || fail "usr/bin/galventorium -> $(readlink "$ROOT/usr/bin/galventorium")"
    [ -x "$ROOT/$PROGRAM/galventorium" ] || fail "no executable in the program folder"

    # The program folder holds exactly the resource set beside the executable.
    local expected="$TMP/expected"
    mkdir "$expected"
    cp -r "$SOURCE/resources/set/." "$BUILD/resources/templates/." "$expected/"
    diff -r -x galventorium "$expected" "$ROOT/$PROGRAM" >&2 || fail "the program folder differs from the resource set"

    [ -s "$ROOT/usr/share/doc/galventorium/copyright" ] || fail "no copyright file"

    # The manual page, as man finds and shows it: the window, the options, the exit codes.
    need man
    local manual
    manual=$(MANPATH="$ROOT/usr/share/man" MANPAGER=cat MANWIDTH=100 man galventorium 2>&1) \
        || fail "man galventorium: $manual"
    for text in "La finestra" "--build" "--input cartella" "--extension est" "--per-row N" "--no-background" \
                "--overwrite" "CODICI DI USCITA" "SIGTERM" "crontab"; do
        [[ "$manual" == *"$text"* ]] || fail "the manual page lacks \"$text\""
    done

    local desktop metainfo
    desktop=$(find "$ROOT/usr/share/applications" -name '*.desktop')
    metainfo=$(find "$ROOT/usr/share/metainfo" -name '*.metainfo.xml')
    [ "$(echo "$desktop" | wc -l)" = 1 ] && [ "$(echo "$metainfo" | wc -l)" = 1 ] || fail "desktop entry / metainfo: $desktop $metainfo"
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
    grep -qx "Exec=galventorium %F" "$desktop" || fail "the entry does not start usr/bin/galventorium with the folders given"
    grep -q "<release version=\"$VERSION\"" "$metainfo" || fail "the metainfo has no release $VERSION"
    for doc in README.md changelog.gz; do
        [ -s "$ROOT/usr/share/doc/galventorium/$doc" ] || fail "no $doc in usr/share/doc/galventorium"
    done
    grep -qx "Categories=Graphics;Photography;" "$desktop" || fail "categories"
    grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" \
        || fail "the metainfo does not name $(basename "$desktop")"
    grep -q "<image>https\?://.*/docs/window.png</image>" "$metainfo" || fail "no screenshot of the window"

    # The icon the entry names: the SVG and its PNGs, each of the size its folder says.
    local icon icons=$ROOT/usr/share/icons/hicolor sizes=0
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -s "$icons/scalable/apps/$icon.svg" ] || fail "no scalable $icon.svg"
    for png in "$icons"/*x*/apps/"$icon".png; do
        local folder
        folder=$(basename "$(dirname "$(dirname "$png")")")
        [ "$(identify -format '%wx%h' "$png")" = "$folder" ] || fail "$png is $(identify -format '%wx%h' "$png")"
        sizes=$((sizes + 1))
    done
    for size in 16x16 32x32 48x48 256x256; do
        [ -s "$icons/$size/apps/$icon.png" ] || fail "no $size icon"
    done
    echo "contents checked: $(dpkg-deb -c "$DEB" | wc -l) entries, $sizes icon sizes"
}

installed() {
    local TEST_BIN=$4 WALKER=$5
    need setpriv
    need convert
    need taskset
    make_root
    local home="$TMP/home" runtime="$TMP/runtime"
    mkdir -p "$home/.config" "$home/Immagini" "$runtime"
    # An Italian desktop's pictures folder, as xdg-user-dirs names it.
    echo 'XDG_PICTURES_DIR="$HOME/Immagini"' > "$home/.config/user-dirs.dirs"
    chmod 700 "$runtime"
    cp "$TEST_BIN" "$TMP/test_installed"
    cp "$WALKER" "$TMP/walk_site"
    chmod 755 "$TMP/test_installed" "$TMP/walk_site"

    # A plain user: nobody when run as root (permission bits stop root from nothing),
    # otherwise the caller, with the program folder made read-only as an installation's is.
    local as_user=()
    if [ "$(id -u)" = 0 ]; then
        chown -R 65534:65534 "$home" "$runtime"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        chmod -R a-w "$ROOT/$PROGRAM"
    fi
    local env=(env HOME="$home" XDG_RUNTIME_DIR="$runtime" TMPDIR="$home")
    local no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
    snapshot() { (cd "$ROOT" && find . -printf '%p %y %m %s %l\n' | sort && find . -type f -exec sha256sum {} + | sort); }
    snapshot > "$TMP/before"

    local out
    out=$("${as_user[@]}" "${env[@]}" "$ROOT/usr/bin/galventorium" --version)
    [ "$out" = "Galventorium $VERSION" ] || fail "--version printed: $out"
    # No display at all: --help must not need the window.
    out=$("${as_user[@]}" "${no_display[@]}" "${env[@]}" "$ROOT/usr/bin/galventorium" --help) || fail "--help without a display"
    for text in "Utilizzo:" "Opzioni:" "--version" "cartella del programma: $ROOT/$PROGRAM" "--build" \
                "--input <cartella>" "--output <pagina>" "--extension <est>" "--max <N>" "--per-row <N>" "--upper" \
                "--no-background" "--no-title" "--overwrite" "--open" "Codici di uscita" "4  interrotto"; do
        [[ "$out" == *"$text"* ]] || fail "--help lacks \"$text\": $out"
    done

    # A folder opens the window with it; a mistyped option and a folder that is not there are refused.
    local rc
    for args in "--versione:Opzione sconosciuta 'versione'" "$home/nessuna:Cartella o file non trovato: $home/nessuna"; do
        rc=0
        out=$("${as_user[@]}" "${env[@]}" QT_QPA_PLATFORM=offscreen timeout 10 "$ROOT/usr/bin/galventorium" "${args%%:*}" 2>&1) || rc=$?
        [ "$rc" = 1 ] && [[ "$out" == *"${args#*:}"* ]] || fail "${args%%:*} gave $rc: $out"
    done

    # The window starts from the link, Qt's own options left to Qt, and keeps running until
    # it is ended.
    rc=0
    "${as_user[@]}" "${env[@]}" timeout 3 "$ROOT/usr/bin/galventorium" -platform offscreen \
        > "$TMP/window.log" 2>&1 || rc=$?
    [ "$rc" = 124 ] || { cat "$TMP/window.log" >&2; fail "the installed program ended with $rc at once"; }
    rc=0
    "${as_user[@]}" "${env[@]}" timeout 3 "$ROOT/usr/bin/galventorium" -platform offscreen "$home/Immagini" \
        > "$TMP/window.log" 2>&1 || rc=$?
    [ "$rc" = 124 ] || { cat "$TMP/window.log" >&2; fail "the installed program with a folder ended with $rc at once"; }

    "${as_user[@]}" "${env[@]}" QT_QPA_PLATFORM=offscreen GAL_INSTALLED_PROGRAM_DIR="$ROOT/$PROGRAM" \
        "$TMP/test_installed" || fail "the window over the installed program folder"

    command_line "$home"

    snapshot > "$TMP/after"
    diff "$TMP/before" "$TMP/after" >&2 || fail "the installed files changed"
    echo "installed program checked as $("${as_user[@]}" id -un)"
}

# The build from the command line with no display at all, as a scheduled job or an SSH
# session runs it: a whole site, then a build ended by SIGTERM, whose site must still work.
command_line() {
    local home=$1 photos=$1/foto site=$1/sito stopped=$1/fermato rc out
    mkdir -p "$photos/Mare" "$photos/Monti" "$site" "$stopped"
    # Large pictures whose images for the web take a while to make, on one core below.
    convert -size 4000x3000 gradient:red-blue "$photos/Mare/alba.jpg"
    for i in $(seq 100 299); do cp "$photos/Mare/alba.jpg" "$photos/Monti/vetta$i.jpg"; done
    [ "$(id -u)" = 0 ] && chown -R 65534:65534 "$home"
    local run=("${as_user[@]}" "${no_display[@]}" "${env[@]}" "$ROOT/usr/bin/galventorium" --build)

    rc=0
    out=$("${run[@]}" --input "$photos/Mare" --output "$site/index.htm" 2>&1) || rc=$?
    [ "$rc" = 0 ] || fail "--build without a display ended with $rc: $out"
    [[ "$out" == *"galventorium: 1 file in 1 cartella, 0 avvisi"* ]] || fail "no summary line: $out"
    "$TMP/walk_site" "$site" >&2 || fail "the site built from the command line"
    rc=0
    out=$("${run[@]}" --input "$photos/Mare" --output "$site/index.htm" 2>&1) || rc=$?
    [ "$rc" = 3 ] && [[ "$out" == *"gia' esistente, continuo (S/N) N"* ]] || fail "an existing page gave $rc: $out"

    # The first core this shell may use (a container's set need not hold core 0).
    local core
    core=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
    "${as_user[@]}" "${no_display[@]}" "${env[@]}" taskset -c "$core" "$ROOT/usr/bin/galventorium" --build \
        --input "$photos" --output "$stopped/index.htm" 2>"$TMP/stopped.log" &
    local pid=$!
    for _ in $(seq 1200); do
        [ -d "$stopped/dir_0003" ] && break
        sleep 0.05
    done
    [ -d "$stopped/dir_0003" ] || { cat "$TMP/stopped.log" >&2; fail "the build did not reach its third folder"; }
    local start
    start=$(date +%s%N)
    kill -TERM "$pid"
    rc=0
    wait "$pid" || rc=$?
    local ms=$((($(date +%s%N) - start) / 1000000))
    [ "$rc" = 4 ] || { cat "$TMP/stopped.log" >&2; fail "SIGTERM during a build gave exit code $rc"; }
    [ "$ms" -le 1000 ] || fail "the build took $ms ms to end after SIGTERM"
    [ ! -d "$stopped/dir_0023" ] || fail "the build had ended before SIGTERM came"
    grep -q "^galventorium: Interrotto" "$TMP/stopped.log" || fail "no word of the interruption: $(cat "$TMP/stopped.log")"
    "$TMP/walk_site" "$stopped" >&2 || fail "the site left by SIGTERM"
    echo "command line checked: SIGTERM ended the build in $ms ms, at $(ls -d "$stopped"/dir_* | wc -l) folders of 23"
}

case "$step" in
build | contents | installed) "$step" "$@" ;;
*) fail "unknown step $step" ;;
esac
