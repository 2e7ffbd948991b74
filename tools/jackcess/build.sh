#!/usr/bin/env bash
# Builds Jackcess (an independent Jet reader and writer, Apache-2.0) and our two Java tools against
# it: the fixture generator (tools/jackcess/MakeFixtures.java) and the TSV reader (DumpTables.java).
# Not part of the build or CI: the fixtures it makes are committed in tests/data/jackcess/.
#   tools/jackcess/build.sh JACKCESS_CHECKOUT [OUTDIR]
# JACKCESS_CHECKOUT is a source tree of github.com/jahlborn/jackcess (src/main/java, src/main/resources);
# OUTDIR (default build-jackcess/) gets the classes and a script "run" for the two tools:
#   OUTDIR/run MakeFixtures DIR     writes the fixture files and their TSV into DIR
#   OUTDIR/run DumpTables FILE [TABLE...]   prints every (or each named) table of FILE as TSV
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="${1:?usage: tools/jackcess/build.sh JACKCESS_CHECKOUT [OUTDIR]}"
out="${2:-$here/../../build-jackcess}"
[ -d "$src/src/main/java" ] || { echo "$src: no src/main/java (not a Jackcess checkout)" >&2; exit 1; }

pkgs=(default-jdk-headless libcommons-lang3-java libcommons-logging-java libapache-poi-java)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cp=/usr/share/java/commons-lang3.jar:/usr/share/java/commons-logging.jar:/usr/share/java/poi.jar
mkdir -p "$out/classes"
src="$(cd "$src" && pwd)"
out="$(cd "$out" && pwd)"
find "$src/src/main/java" -name '*.java' > "$out/sources.txt"
javac -nowarn -encoding UTF-8 -d "$out/classes" -cp "$cp" @"$out/sources.txt" 2>&1 | grep -v '^Note:' || true
cp -r "$src/src/main/resources/." "$out/classes/"
javac -encoding UTF-8 -d "$out/classes" -cp "$out/classes:$cp" "$here/MakeFixtures.java" "$here/DumpTables.java"
cat > "$out/run" <<RUN
#!/bin/sh
exec java -Dorg.apache.commons.logging.Log=org.apache.commons.logging.impl.NoOpLog -cp "$out/classes:$cp" "\$@"
RUN
chmod +x "$out/run"
echo "built: $out/run"
