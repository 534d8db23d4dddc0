#!/usr/bin/env bash
# Builds the Debian package from this build tree and checks it as Debian would:
#   package_check.sh BUILD_DIR VERSION
# Exit status 77 (skipped) where the checking tools are not installed.
set -euo pipefail
build="$1" version="$2"
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb="$(ls "$out"/rx4418k-tool_"$version"_*.deb)"
echo "package: $(basename "$deb")"

files="$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')"
for wanted in /usr/bin/rx4418k-tool /usr/bin/rx4418k-sim /usr/bin/rx4418k /usr/share/man/man1/rx4418k.1.gz \
    /usr/share/applications/rx4418k-tool.desktop \
    /usr/share/metainfo/com.example.Rx4418kTool.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/rx4418k-tool.svg \
    /usr/share/icons/hicolor/48x48/apps/rx4418k-tool.png \
    /usr/share/man/man1/rx4418k-tool.1.gz /usr/share/man/man1/rx4418k-sim.1.gz \
    /usr/share/doc/rx4418k-tool/copyright /usr/share/doc/rx4418k-tool/changelog.gz \
    /usr/share/doc/rx4418k-tool/README.md /usr/share/doc/rx4418k-tool/docs/window.png \
    /usr/share/doc/rx4418k-tool/docs/window-and-trend.png \
    /usr/share/doc/rx4418k-tool/docs/window-and-line.png \
    /usr/share/doc/rx4418k-tool/docs/window-en.png /lib/systemd/system/rx4418k@.service \
    /usr/lib/sysusers.d/rx4418k.conf /usr/share/doc/rx4418k-tool/examples/greenhouse.conf; do
    grep -qx "$wanted" <<<"$files" || { echo "missing from the package: $wanted"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q 'fonts-noto-cjk' || { echo "no dependency on fonts-noto-cjk"; exit 1; }
# rx4418k's --mqtt links libmosquitto; the shared-library scan must have found it.
dpkg-deb -f "$deb" Depends | grep -q 'libmosquitto1' || { echo "no dependency on libmosquitto1"; exit 1; }

# Errors fail the check; warnings are shown.
lintian --fail-on error "$deb"

dpkg-deb -x "$deb" "$out/root"
# The template unit as systemd reads it, with the packaged program in its place, and the
# script that makes its system user.
dpkg-deb -e "$deb" "$out/control"
[ -x "$out/control/postinst" ] || { echo "no postinst making the service's user"; exit 1; }
if command -v systemd-analyze >/dev/null; then
    unit="$out/root/lib/systemd/system/rx4418k@greenhouse.service"
    sed "s|/usr/bin/rx4418k |$out/root/usr/bin/rx4418k |" \
        "$out/root/lib/systemd/system/rx4418k@.service" >"$unit"
    said="$(systemd-analyze verify --man=no "$unit" 2>&1)" || { echo "$said"; exit 1; }
    [ -z "$said" ] || { echo "systemd-analyze verify: $said"; exit 1; }
fi
# The window starts without the charts library: only the trend's module, loaded when the trend
# is first opened, needs it.
module="$(grep -E '^/usr/lib/[^/]+/rx4418k-tool/rx4418k-trend\.so$' <<<"$files" || true)"
[ -n "$module" ] || { echo "the trend's module is not in the package"; exit 1; }
needs() { objdump -p "$1" | awk '$1 == "NEEDED" {print $2}'; }
if needs "$out/root/usr/bin/rx4418k-tool" | grep -q Charts; then
    echo "rx4418k-tool loads Qt Charts at start-up"; exit 1
fi
needs "$out/root$module" | grep -q Charts || { echo "the trend's module does not name Qt Charts"; exit 1; }
# No ldconfig for a private folder.
[ ! -e "$out/control/postrm" ] || ! grep -q ldconfig "$out/control/postrm" ||
    { echo "the package runs ldconfig"; exit 1; }
desktop-file-validate "$out/root/usr/share/applications/rx4418k-tool.desktop"
appstreamcli validate --no-net "$out/root/usr/share/metainfo/com.example.Rx4418kTool.metainfo.xml"

# The manual pages: the sections a user looks for, and no complaint from the formatter.
page="$out/root/usr/share/man/man1/rx4418k.1.gz"
for section in DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    zcat "$page" | grep -q -E "^\.SH \"?$section\"?\$" || { echo "rx4418k.1 has no $section"; exit 1; }
done
# A user with only the package finds how to see the window work.
tool_page="$out/root/usr/share/man/man1/rx4418k-tool.1.gz"
zcat "$tool_page" | grep -q -E '^\.SH "?EXAMPLES"?$' || { echo "rx4418k-tool.1 has no EXAMPLES"; exit 1; }
zcat "$tool_page" | grep -q 'rx4418k\\-tool \\-\\-demo' || { echo "rx4418k-tool.1 shows no --demo"; exit 1; }
# The Chinese of the window's page survives help2man (it once came out as question marks).
zcat "$out/root/usr/share/man/man1/rx4418k-tool.1.gz" | grep -q '"保存设置"' ||
    { echo "rx4418k-tool.1 lost its Chinese"; exit 1; }
if command -v man >/dev/null; then
    for page in "$out"/root/usr/share/man/man1/*.1.gz; do
        warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
        [ -z "$warnings" ] || { echo "$(basename "$page"): $warnings"; exit 1; }
    done
fi

said="$(env -u DISPLAY "$out/root/usr/bin/rx4418k-tool" --version)"
[ "$said" = "rx4418k-tool $version" ] || { echo "packaged tool says '$said'"; exit 1; }
said="$("$out/root/usr/bin/rx4418k-sim" --version)"
[ "$said" = "rx4418k-sim $version" ] || { echo "packaged sim says '$said'"; exit 1; }
echo "package checks passed"
