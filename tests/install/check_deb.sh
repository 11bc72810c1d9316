#!/usr/bin/env bash
# Builds the .deb with CPack into a temporary folder and checks it: lintian reports no error
# and no missing hardening, the dependencies came from shlibdeps, and the package holds the
# installed layout.
#   check_deb.sh BUILD_DIR [hardened]
# A sanitizer build goes without the hardening flags, so only a hardened build is held to them.
set -euo pipefail
build=$1
hardened=${2:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }
deb=$(find "$out" -maxdepth 1 -name 'zelto_*.deb')
[ -n "$deb" ] || { echo "FAIL: no zelto_*.deb made" >&2; exit 1; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Warnings are shown but allowed; any error fails, and so does any hardening tag (some are
# only informational, hence --display-info).
lintian --fail-on error --display-info --info "$deb" >"$out/lintian.log" || fail "lintian reports errors"
cat "$out/lintian.log"
if [ -n "$hardened" ] && grep -q 'hardening-' "$out/lintian.log"; then fail "lintian finds hardening missing"; fi

depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libmdb3 libc6; do
  [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done
# The glyphs' SVG icon engine is a plugin, which shlibdeps cannot see.
[[ $depends == *libqt6svg6* ]] || fail "Depends lacks libqt6svg6: $depends"

contents=$(dpkg-deb --contents "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
for entry in "./usr/bin/zelto -> ../lib/zelto/zelto" ./usr/bin/zelto-mkdict \
  ./usr/lib/zelto/zelto ./usr/lib/zelto/Zelto.Mdb \
  ./usr/share/applications/io.github.zelto.Zelto.desktop \
  ./usr/share/metainfo/io.github.zelto.Zelto.metainfo.xml; do
  grep -qxF -- "$entry" <<<"$contents" || fail "the package lacks $entry"
done

exit $((failures > 0))
