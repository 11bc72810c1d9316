#!/usr/bin/env bash
# A packager's plain tree: with BUILD_TESTING off, configuring needs neither GoogleTest nor
# Qt Test (both hidden here) and the tree builds the programs and no test or benchmark; the
# packager's maintainer and author reach the about page (its address follows the maintainer's).
#   check_plain_tree.sh SOURCE_DIR
set -euo pipefail
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cmake -S "$1" -B "$tree" --no-warn-unused-cli -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON \
  -DZELTO_PACKAGE_MAINTAINER="Ayşe Yılmaz <ayse@example.net>" -DZELTO_AUTHOR="Ayşe Yılmaz" >/dev/null
targets=$(cmake --build "$tree" --target help)
for target in zelto zelto-mkdict zelto_demo_dictionary zelto_desktop_files; do
  grep -qx "\.\.\. $target" <<<"$targets" || { echo "FAIL: no target $target" >&2; exit 1; }
done
if grep -E '^\.\.\. (test_|zelto-bench|fuzz_)' <<<"$targets"; then
  echo "FAIL: the plain tree builds tests or benchmarks" >&2
  exit 1
fi
make -s -C "$tree/ui" abouttext.cpp.o >/dev/null
object=$tree/ui/CMakeFiles/zelto_ui.dir/abouttext.cpp.o
for text in ayse@example.net "Ayşe Yılmaz"; do
  grep -qF "$text" "$object" || { echo "FAIL: the about page lacks $text" >&2; exit 1; }
done
