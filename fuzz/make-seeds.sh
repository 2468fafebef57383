#!/usr/bin/env bash
# Writes the fuzz seeds into OUT/<target>/: office files made here from the
# sources in fuzz/corpus/ by the tools the tests use (LibreOffice, pandoc,
# python3-docx's template), the XML parts inside them, and small texts for
# the text formats. Nothing binary comes from elsewhere.
set -euo pipefail
out=${1:?usage: make-seeds.sh OUT}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here"/corpus/* "$work"/
cd "$work"
soffice="soffice -env:UserInstallation=file://$work/profile --headless --norestore"
pandoc report.md -o pandoc.docx
pandoc report.md -o pandoc.odt
cp /usr/lib/python3/dist-packages/docx/templates/default.docx python-docx.docx
$soffice --convert-to 'docx:MS Word 2007 XML' doc.html review.fodt >/dev/null 2>&1
$soffice --convert-to odt report.fodt >/dev/null 2>&1
$soffice --convert-to pptx deck.fodp >/dev/null 2>&1
$soffice --convert-to odp deck.fodp >/dev/null 2>&1
$soffice --convert-to xlsx book.fods >/dev/null 2>&1
$soffice --convert-to ods book.fods >/dev/null 2>&1
$soffice --convert-to pdf doc.docx >/dev/null 2>&1

seed() { # target files...
    local target=$1; shift
    mkdir -p "$out/$target"
    cp "$@" "$out/$target/"
}
docx=(pandoc.docx python-docx.docx doc.docx review.docx)
seed docx "${docx[@]}"
seed docx_pdf "${docx[@]}"
seed package "${docx[@]}" pandoc.odt report.odt deck.pptx deck.odp book.xlsx book.ods

# Every XML part of those packages, one seed each.
mkdir -p parts "$out/xml"
for f in "${docx[@]}" pandoc.odt report.odt deck.pptx deck.odp book.xlsx book.ods; do
    rm -rf parts/*
    unzip -qq -o "$f" -d parts
    find parts -type f \( -name '*.xml' -o -name '*.rels' \) -size -64k | while read -r part; do
        cp "$part" "$out/xml/${f/./-}-$(echo "${part#parts/}" | tr '/[]' '___')"
    done
done
cp review.fodt report.fodt deck.fodp book.fods "$out/xml/"
