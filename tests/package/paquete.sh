#!/usr/bin/env bash
# The Debian package of a build tree: built, checked, installed into a throwaway root and
# started there as an ordinary user with an empty home.
#   paquete.sh construir|lintian|metadata|installed BUILD_DIR WORK_DIR
set -euo pipefail

paso=$1
build=$2
trabajo=$3
id=com.vazadev.dravik

falla() { echo "FAIL: $*" >&2; exit 1; }

raiz="" casa="" prog="" xvfb=""
limpiar() {
    [ -z "$prog$xvfb" ] || kill $prog $xvfb 2>/dev/null || true
    wait 2>/dev/null || true
    [ -z "$raiz" ] || chmod -R u+w "$raiz"
    rm -rf "$raiz" "$casa"
}
trap limpiar EXIT

deb() {
    local d
    d=$(ls "$trabajo"/dravik_*.deb 2>/dev/null | head -n1)
    [ -n "$d" ] || falla "no package in $trabajo (package.build failed?)"
    echo "$d"
}

# A root of our own, readable by everyone, like /usr on a real system.
extraer() {
    raiz=$(mktemp -d /tmp/dravik-raiz.XXXXXX)
    chmod 755 "$raiz"
    dpkg-deb -x "$(deb)" "$raiz"
}

construir() {
    [ -x "$build/bin/dravik_qt" ] || falla "build dravik_qt first"
    rm -rf "$trabajo"
    mkdir -p "$trabajo"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$trabajo" >"$trabajo/cpack.log" 2>&1 ||
        { cat "$trabajo/cpack.log"; falla "cpack"; }
    rm -rf "$trabajo/_CPack_Packages"
    echo "built $(deb)"
}

verificar_lintian() {
    command -v lintian >/dev/null || falla "lintian is missing (scripts/install-deps.sh)"
    # Errors fail; the rest is printed for whoever reads the log.
    lintian --fail-on error --display-info "$(deb)"
}

verificar_metadatos() {
    local d
    d=$(deb)
    extraer
    appstreamcli validate --no-net --pedantic "$raiz/usr/share/metainfo/$id.metainfo.xml"
    desktop-file-validate "$raiz/usr/share/applications/$id.desktop"
    grep -qx "Exec=dravik" "$raiz/usr/share/applications/$id.desktop" || falla "desktop entry does not run dravik"

    # The layout: the command, the program with its resources and marker, icons, docs.
    [ "$(readlink "$raiz/usr/bin/dravik")" = ../lib/dravik/dravik_qt ] || falla "usr/bin/dravik"
    [ -x "$raiz/usr/bin/dravik" ] || falla "usr/bin/dravik does not reach the program"
    local f
    for f in usr/lib/dravik/dravik.instalado usr/lib/dravik/ui/theme.qss \
             usr/lib/dravik/DATA/prefix.json usr/lib/dravik/DATA/alarm.wav \
             usr/lib/dravik/FLAG/00.png usr/share/doc/dravik/copyright \
             usr/share/doc/dravik/changelog.gz usr/share/man/man1/dravik.1.gz \
             usr/share/icons/hicolor/scalable/apps/$id.svg; do
        [ -f "$raiz/$f" ] || falla "missing $f"
    done
    local lado
    for lado in 16 22 24 32 48 64 128 256 512; do
        f=usr/share/icons/hicolor/${lado}x${lado}/apps/$id.png
        [ -f "$raiz/$f" ] || falla "missing $f"
        file "$raiz/$f" | grep -q "$lado x $lado" || falla "$f is not $lado x $lado"
    done
    [ "$(ls "$raiz"/usr/lib/dravik/DATA/fonts/*.ttf | wc -l)" -eq 8 ] || falla "fonts"
    # Every bundled resource's licence is in the copyright file.
    for f in "License: OFL-1.1" "License: MIT" "License: public-domain" \
             "Files: usr/lib/dravik/DATA/fonts/" "Files: usr/lib/dravik/FLAG/" \
             "Files: usr/lib/dravik/DATA/prefix.json"; do
        grep -q "^$f" "$raiz/usr/share/doc/dravik/copyright" || falla "copyright lacks '$f'"
    done

    # Dependencies by Debian package name: each alternative group names a package that
    # dpkg knows (this machine has every run-time package), and the ones the program
    # needs at run time without linking them are there.
    local depende grupo alt conocido
    depende=$(dpkg-deb -f "$d" Depends)
    echo "Depends: $depende"
    for p in libqt6widgets6 libqt6svg6 libportaudio2 libsqlite3-0 libcurl4 libzip4 \
             libserialport0 libqt6keychain1 libgumbo1 libsndfile1; do
        grep -Eq "(^|, )$p( |,|$)" <<<"$depende" || falla "Depends lacks $p"
    done
    IFS=',' read -ra grupos <<<"$depende"
    for grupo in "${grupos[@]}"; do
        conocido=no
        IFS='|' read -ra alts <<<"$grupo"
        for alt in "${alts[@]}"; do
            alt=$(sed -E 's/\(.*\)//; s/[[:space:]]//g' <<<"$alt")
            dpkg-query -W "$alt" >/dev/null 2>&1 && conocido=yes
        done
        [ $conocido = yes ] || falla "no known package in '$grupo'"
    done
}

# Starts the installed program as an ordinary user (nobody, when we are root) through
# PATH, in a fresh home, under Xvfb.
instalado() {
    local cwd pantalla datos antes despues codigo
    local como=()
    extraer
    casa=$(mktemp -d /tmp/dravik-casa.XXXXXX)
    mkdir "$casa/cwd"
    if [ "$(id -u)" -eq 0 ]; then
        chown -R 65534:65534 "$casa"
        como=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        chmod -R a-w "$raiz"  # as root would own it
    fi
    cwd=$casa/cwd
    datos=$casa/.local/share/dravik

    antes=$(find "$raiz" -printf '%p %s %m %T@\n' | sort)
    local fd_pantalla
    fd_pantalla=$(mktemp)
    Xvfb -displayfd 4 -nolisten tcp -ac -screen 0 1280x1024x24 4>"$fd_pantalla" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$fd_pantalla" ] && break; sleep 0.1; done
    pantalla=:$(head -n1 "$fd_pantalla")
    rm -f "$fd_pantalla"
    [ "$pantalla" != ":" ] || falla "Xvfb did not start"
    for _ in $(seq 100); do
        "${como[@]}" xwininfo -display "$pantalla" -root >/dev/null 2>&1 && break
        sleep 0.1
    done

    # Every outside address points at a closed loopback port: the run stays on this machine.
    local nadie=https://127.19.0.1:9
    (cd "$cwd" && exec "${como[@]}" env -i \
        HOME="$casa" PATH="$raiz/usr/bin:/usr/bin:/bin" DISPLAY="$pantalla" \
        LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
        DRAVIK_URL_MASTERS=$nadie/masters DRAVIK_URL_ORVANE=$nadie/orvane \
        DRAVIK_URL_RADIOID=$nadie/radioid DRAVIK_URL_USERS=$nadie/users \
        DRAVIK_URL_QRZ=$nadie/qrz DRAVIK_URL_EQSL=$nadie/eqsl \
        DRAVIK_URL_QRZ_LOGBOOK=$nadie/logbook DRAVIK_URL_MANIFIESTO=$nadie/version.json \
        dravik) >"$casa/salida.log" 2>&1 &
    prog=$!

    local ventana=""
    for _ in $(seq 120); do
        ventana=$(xwininfo -display "$pantalla" -root -tree 2>/dev/null | grep -i '"Vazadev DRAVIK' || true)
        [ -n "$ventana" ] && break
        kill -0 "$prog" 2>/dev/null || { cat "$casa/salida.log"; falla "the program ended early"; }
        sleep 0.5
    done
    [ -n "$ventana" ] || { cat "$casa/salida.log"; falla "no window appeared"; }
    echo "window: $ventana"
    for f in config.ini DATABASE/logbook.db3; do
        for _ in $(seq 60); do [ -f "$datos/$f" ] && break; sleep 0.5; done
        [ -f "$datos/$f" ] || falla "$datos/$f was not made"
        [ "$(stat -c %U "$datos/$f")" = "$("${como[@]}" id -un)" ] || falla "$f is not the user's"
    done
    [ -d "$datos/IMAGES" ] || falla "no IMAGES folder"

    kill -TERM "$prog"
    codigo=0
    wait "$prog" || codigo=$?
    prog=""
    [ $codigo -eq 0 ] || { cat "$casa/salida.log"; falla "exit code $codigo after SIGTERM"; }

    despues=$(find "$raiz" -printf '%p %s %m %T@\n' | sort)
    [ "$antes" = "$despues" ] || { diff <(echo "$antes") <(echo "$despues") || true; falla "the install prefix changed"; }
    [ -z "$(ls -A "$cwd")" ] || falla "files landed in the working folder: $(ls -A "$cwd")"
    echo "files in $datos:"
    (cd "$datos" && find . -type f | sort)
}

case $paso in
    construir) construir ;;
    lintian) verificar_lintian ;;
    metadata) verificar_metadatos ;;
    installed) instalado ;;
    *) falla "unknown step $paso" ;;
esac
