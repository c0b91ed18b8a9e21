#!/usr/bin/env bash
# Fetches the Hanken Grotesk font files (npm package @fontsource/hanken-grotesk)
# into build/fonts-cache, where the build packages them as a Qt resource.
# Idempotent: does nothing once the files are there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dest="${VELQUIN_FONT_CACHE:-$root/build/fonts-cache/hanken-grotesk}"
version="5.3.0"

if [ -f "$dest/.complete-$version" ]; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
( cd "$work" && npm pack --silent "@fontsource/hanken-grotesk@$version" >/dev/null )
tar -xzf "$work"/fontsource-hanken-grotesk-*.tgz -C "$work"
mkdir -p "$dest"
# Latin and Latin-extended subsets, normal style, every weight the type scale uses.
for weight in 400 600 700; do
  for subset in latin latin-ext; do
    cp "$work/package/files/hanken-grotesk-$subset-$weight-normal.woff2" "$dest/"
  done
done
cp "$work/package/LICENSE" "$dest/LICENSE" 2>/dev/null || true
touch "$dest/.complete-$version"
