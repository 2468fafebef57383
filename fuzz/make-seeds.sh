#!/usr/bin/env bash
# Writes the fuzz seeds into OUT/<target>/: office files made here from the
# sources in fuzz/corpus/ by the tools the tests use (LibreOffice, pandoc,
# python3-docx's template, openpyxl), the XML parts inside them, small texts
# for the text formats and a language file cut from Debian's English OCR data.
# fuzz_seeds adds the seeds the program itself writes. Nothing binary comes
# from elsewhere.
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
pandoc report.md -o pandoc.pptx
# Debian's python3 carries openpyxl; another python3 may come first on PATH.
/usr/bin/python3 book.py openpyxl.xlsx
cp /usr/lib/python3/dist-packages/docx/templates/default.docx python-docx.docx
$soffice --convert-to 'docx:MS Word 2007 XML' doc.html review.fodt >/dev/null 2>&1
$soffice --convert-to odt report.fodt >/dev/null 2>&1
$soffice --convert-to pptx deck.fodp >/dev/null 2>&1
$soffice --convert-to odp deck.fodp >/dev/null 2>&1
$soffice --convert-to xlsx book.fods >/dev/null 2>&1
$soffice --convert-to ods book.fods >/dev/null 2>&1
$soffice --convert-to pdf doc.docx deck.fodp book.fods >/dev/null 2>&1
$soffice --convert-to rtf doc.docx review.docx report.odt >/dev/null 2>&1
pandoc -s report.md -t rtf -o pandoc.rtf
pandoc -s report.md -t html -o pandoc.html
pandoc report.md -t gfm -o pandoc-gfm.md
$soffice --convert-to html review.fodt >/dev/null 2>&1

seed() { # target files...
    local target=$1; shift
    mkdir -p "$out/$target"
    cp "$@" "$out/$target/"
}
docx=(pandoc.docx python-docx.docx doc.docx review.docx)
seed docx "${docx[@]}"
seed html doc.html pandoc.html review.html
seed markdown report.md pandoc-gfm.md
seed docx_pdf "${docx[@]}"
seed package "${docx[@]}" pandoc.odt report.odt deck.pptx pandoc.pptx deck.odp book.xlsx openpyxl.xlsx book.ods
seed xlsx book.xlsx openpyxl.xlsx
seed pptx deck.pptx pandoc.pptx
# Pictures for the picture header reader: the first page of a PDF made here,
# as PNG and as JPEG (the deck holds no picture).
mkdir -p "$out/pptx_image"
pdftoppm -r 10 -f 1 -l 1 -png doc.pdf "$out/pptx_image/page"
pdftoppm -r 10 -f 1 -l 1 -jpeg doc.pdf "$out/pptx_image/page"

# Pictures for the viewer's image page, drawn here by ImageMagick, each behind
# the byte that picks its extension (.png .jpg .tif .bmp .webp .gif) and a
# scale byte (about 1); the same pictures bare for the remote picture decoder.
mkdir -p "$out/viewer_image" "$out/picture"
picture() { # extension-byte name format convert-options...
    local byte=$1 name=$2 format=$3
    shift 3
    convert -size 40x28 gradient:navy-gold -fill white -draw "circle 20,14 28,14" "$@" "$format:picture"
    { printf "\\x$byte\\x20"; cat picture; } >"$out/viewer_image/$name"
    mv picture "$out/picture/$name"
}
picture 00 png-rgba png32 -alpha set -channel A -fx i/w +channel
picture 00 png-palette png8 -colors 16
picture 00 png-bilevel png -monochrome
picture 00 png-interlaced png48 -interlace PNG
picture 01 jpeg-baseline jpg
picture 01 jpeg-progressive jpg -interlace JPEG
picture 01 jpeg-grey jpg -colorspace Gray
picture 01 jpeg-cmyk jpg -colorspace CMYK
picture 02 tiff-lzw tif -compress LZW
picture 02 tiff-zip tif -alpha set -compress Zip
picture 02 tiff-g4 tif -monochrome -compress Group4
picture 02 tiff-jpeg tif -compress JPEG
picture 03 bmp-rgb bmp
picture 03 bmp-palette bmp3 -type Palette
picture 04 webp-lossy webp -quality 50
picture 04 webp-lossless webp -define webp:lossless=true
picture 05 gif-still gif
picture 05 gif-animated gif \( -clone 0 -negate \) -set delay 10
# The PNG and JPEG ones again for the readers of each format.
mkdir -p "$out/png" "$out/jpeg"
cp "$out"/picture/png-* "$out/png/"
cp "$out"/picture/jpeg-* "$out/jpeg/"

# Every XML part of those packages, one seed each.
mkdir -p parts "$out/xml"
for f in "${docx[@]}" pandoc.odt report.odt deck.pptx pandoc.pptx deck.odp book.xlsx openpyxl.xlsx book.ods; do
    rm -rf parts/*
    unzip -qq -o "$f" -d parts
    find parts -type f \( -name '*.xml' -o -name '*.rels' \) -size -64k | while read -r part; do
        cp "$part" "$out/xml/${f/./-}-$(echo "${part#parts/}" | tr '/[]' '___')"
    done
done
cp review.fodt report.fodt deck.fodp book.fods "$out/xml/"

# Texts for the text readers.
mkdir -p "$out/model_manifest" "$out/translit" "$out/search" "$out/traineddata"
sha=0000000000000000000000000000000000000000000000000000000000000000
printf '{"name":"Tiny","core_id":"m2024","min_app_version":"0.1.0","files":[{"path":"core.bin","kind":"core","size":10,"sha256":"%s"},{"path":"uz.bin","kind":"lang","lang":"uz","size":5,"sha256":"%s"},{"path":"kaa.bin","kind":"lang","lang":"kaa_Cyrl","size":7,"sha256":"%s"}]}' \
    "$sha" "$sha" "$sha" >"$out/model_manifest/release.json"
# A built-in prompt template and a reply of each protocol, behind their selector byte.
mkdir -p "$out/ai"
{ printf '\x00'; cat "$here/../app/prompts/official_letter.toml"; } >"$out/ai/template"
printf '\x01{"content":[{"type":"text","text":"a"},{"type":"tool_use"}],"error":null}' >"$out/ai/anthropic"
printf '\x03{"choices":[{"message":{"content":"b"}}],"error":{"message":"m"}}' >"$out/ai/openai"
# The stored account session, behind the chunk-size byte of the Connect reader.
mkdir -p "$out/connect"
printf '\x07{"token":"a.b.c","refresh_token":"r","user_id":42,"name":"Aziza","surname":"Karimova","email":"a@example.org","role":"user","phone":"+998901234567","expires_at":1800000000}' >"$out/connect/session"
# Two variant bytes, then the text.
printf '\x00\x01Salom, dunyo! Shahar CHOʻL yoʻq.' >"$out/translit/uz-latin"
printf '\x01\x00Салом, дунё! Шаҳар ЧЎЛ йўқ.' >"$out/translit/uz-cyrillic"
printf '\x05\x06Qoraqalpaq tili ham bar.\n\nEkinshi abzac.' >"$out/translit/kaa"
# Options byte, pattern, NUL, replacement, NUL, text.
printf '\x00dunyo\0olam\0Salom dunyo, dunyo!' >"$out/search/plain"
printf '\x04(a+)+b\0<$1>\0aaaaaaaaaaaaaaaaaaaaaaaaaaaaac' >"$out/search/regex"
printf '\x07\\b(\\w+)\\s\\1\\b\0$1\0the the cat sat sat' >"$out/search/words"
# Formulas behind their rewrite byte.
mkdir -p "$out/formula" "$out/text" "$out/data_uri"
n=0
while IFS= read -r formula; do
    n=$((n + 1))
    printf "$(printf '\\%03o' $((n * 37 % 256)))%s" "$formula" >"$out/formula/$n"
done <<'FORMULAS'
SUM(A1:A4,Sheet1!$B$2)*-2^2%
IF(A1>=3,CONCATENATE("a",A2," ",B1),VLOOKUP(A1,A1:B3,2,FALSE))
_xlfn.CONCAT(A:A)&_xlws.SORT(1:1)&UPPER("straße")
COUNTIF(A1:B3,"<>abc")+SUMIF(A:A,">2")+AVERAGE(Жами!A1:A2)
ROUND(1/3,400)-ROUND(-2.5,0)+ABS(-1E+308)*0^0
'жами'!A5+'Sheet 1'!XFD1048576+LEN(TRIM(LOWER(A3)))
MIN(MAX(COUNT(A1:C3),COUNTA(B1:B3)),TODAY())=#N/A
FORMULAS
# One text in each encoding the detector chooses between, with and without marks.
sample="Salom, dunyo! O‘zbekcha matn. Ўзбекча: ў қ ғ ҳ. Привет, мир! Hello, world."
printf '%s\r\n%s\r\n' "$sample" "Второй абзац." >sample.txt
printf '\x00' | cat - sample.txt >"$out/text/utf-8"
printf '\x01\xEF\xBB\xBF' | cat - sample.txt >"$out/text/utf-8-bom"
for encoding in WINDOWS-1251 KOI8-R IBM866 WINDOWS-1252 UTF-16LE UTF-16BE UTF-16; do
    { printf '\x02'; iconv -c -f UTF-8 -t "$encoding" sample.txt || true; } >"$out/text/${encoding,,}"
done
# Data URIs and inline style text.
printf 'data:image/png;base64,%s' "$(head -c 200 doc.pdf | base64 -w 76)" >"$out/data_uri/png"
printf ' data:image/JPG;base64,%s' "$(head -c 31 doc.pdf | base64 -w 0)" >"$out/data_uri/jpg"
printf 'color: #ff0000; background-color: rgba(0, 128, 255, 0.5); font-family: "Times New Roman", serif; margin-left: -12pt; width: 96px; page-break-before: always' >"$out/data_uri/style"
# Delimited texts: LibreOffice's CSV of the workbook, the same in windows-1251
# and UTF-16, semicolons, quotes and a clipboard-like paste.
mkdir -p "$out/csv"
$soffice --convert-to csv book.fods >/dev/null 2>&1 && cp book.csv "$out/csv/"
printf 'Nomi;Soni\n"Жами; hammasi";"1 250"\n"a ""b"" c";=SUM(B1:B2)\n' >"$out/csv/semicolons"
iconv -f UTF-8 -t WINDOWS-1251 "$out/csv/semicolons" >"$out/csv/cp1251"
iconv -f UTF-8 -t UTF-16 "$out/csv/semicolons" >"$out/csv/utf16"
printf '1\t2,5\t12.5%%\n"x\ny"\tTRUE\t=a1*2\r\n' >"$out/csv/clipboard"
# The interface state file: a few keys of each kind, and one that fails.
mkdir -p "$out/ui_state"
printf 'dark_mode = true\nonboarded = true\npanel_collapsed = false\n[usage]\nsessions = 12\nconversions = 3\n' >"$out/ui_state/keys"
printf 'recent = ["/home/aziza/Hujjatlar/Yillik hisobot 2026.docx", "/media/usb/Журнал.pdf"]\nrecent_languages = ["uz", "ru"]\n' >"$out/ui_state/lists"
printf 'dark_mode = "yes"\n[usage]\nsessions = -1\n' >"$out/ui_state/wrong-types"
# The update ledger: every key, and keys of the wrong types.
mkdir -p "$out/update_ledger"
printf 'last_check = 1800000000\ndismissed_app = "0.3.0"\ndismissed_models = [\n    "best:uzb",\n    "fast:rus",\n]\n' >"$out/update_ledger/full"
printf 'last_check = "yesterday"\ndismissed_models = ["best:uzb", 7]\n' >"$out/update_ledger/wrong-types"
# Stored crash reports (first byte even) and recovery manifests (odd).
mkdir -p "$out/crash_recovery"
printf '0{"deviceId":"d-1","version":"0.2.14","os":"linux","osVersion":"6.1","arch":"x86_64","locale":"uz_UZ","kind":"panic","message":"index out of range at /home/aziza/Hujjatlar/a.docx","location":"core/docx/reader.cpp:120","backtrace":"0: ravilo::main\\n1: start","logTail":"2026-12-28 start","thread":"jobs-2","occurredAt":1800000000,"screen":"editor","offlineMode":false}' >"$out/crash_recovery/report"
printf '0{"deviceId":"","kind":"unclean_exit","occurredAt":"later"}' >"$out/crash_recovery/report-wrong-types"
printf '1key = "k1"\nname = "Hisobot.docx"\noriginal = "/home/aziza/Hisobot.docx"\nextension = "docx"\nsaved_at = 1800000000\napp_version = "0.2.14"\nsession = "s-1"\n' >"$out/crash_recovery/manifest"
printf '1key = "k2"\nname = 7\n' >"$out/crash_recovery/manifest-wrong-types"
# The translation history: both directions, and the written empty form.
mkdir -p "$out/translate_history"
printf '[[entries]]\ninput = "Salom dunyo"\noutput = "Hello world"\nat = 1700000000\n\n[entries.direction.Translate]\nsource = "auto"\ntarget = "eng_Latn"\n' >"$out/translate_history/translate"
printf '[[entries]]\ninput = "qalay"\noutput = "қалай"\nat = 0\n\n[entries.direction.Transliterate]\nlanguage = "Karakalpak"\nfrom = "Latin"\n' >"$out/translate_history/transliterate"
printf 'entries = []\n' >"$out/translate_history/empty"
# The styles and theme parts of the workbooks, for the styles model.
mkdir -p "$out/styles"
for f in book.xlsx openpyxl.xlsx; do
    rm -rf parts/* && unzip -qq -o "$f" -d parts
    find parts -name 'styles.xml' -o -name 'theme*.xml' | while read -r part; do cp "$part" "$out/styles/${f/./-}-$(basename "$part")"; done
done
# The worksheet parts of the workbooks, for the sheet scan read in pieces.
mkdir -p "$out/sheet"
for f in book.xlsx openpyxl.xlsx; do
    rm -rf parts/* && unzip -qq -o "$f" -d parts
    find parts -path '*worksheets/*.xml' | while read -r part; do cp "$part" "$out/sheet/${f/./-}-$(basename "$part")"; done
done
# A small language file: Debian's English data without its word list.
mkdir -p tessdata && (cd tessdata && combine_tessdata -u /usr/share/tesseract-ocr/5/tessdata/eng.traineddata eng. >/dev/null 2>&1 \
    && rm -f eng.lstm-word-dawg && combine_tessdata eng. >/dev/null 2>&1)
cp tessdata/eng.traineddata "$out/traineddata/"
seed translate_docx "${docx[@]}"
seed translate_pptx deck.pptx pandoc.pptx
seed translate_xlsx book.xlsx openpyxl.xlsx
seed translate_odt pandoc.odt report.odt deck.odp book.ods
seed odt pandoc.odt report.odt report.fodt review.fodt
# Scans, one 8-bit picture at its own resolution a file, by img2pdf (Debian's, beside OCRmyPDF).
convert -size 48x64 xc:white -fill black -draw 'rectangle 4,4 20,30' -colorspace Gray \
    -define png:bit-depth=8 -define png:color-type=0 scan-grey.png
convert -size 48x64 xc:white -fill red -draw 'circle 24,32 30,40' -define png:bit-depth=8 -define png:color-type=2 scan-colour.png
for scan in scan-grey scan-colour; do
    /usr/bin/python3 -c 'import img2pdf, sys; open(sys.argv[1], "wb").write(img2pdf.convert(sys.argv[2]))' $scan.pdf $scan.png
done
seed pdf doc.pdf deck.pdf book.pdf scan-grey.pdf scan-colour.pdf
seed rtf doc.rtf review.rtf report.rtf pandoc.rtf

# The inputs kept from earlier findings, so each run replays them too.
tests=$here/../tests/core
seed docx "$tests"/docx/fuzz-inputs/*.docx "$tests"/pdf_export/fuzz-inputs/*.docx
seed docx_pdf "$tests"/docx/fuzz-inputs/*.docx "$tests"/pdf_export/fuzz-inputs/*.docx
seed translate_odt "$tests"/doc_translate/fuzz-inputs/*.odt
seed search "$tests"/document/fuzz-inputs/search-*
seed odt "$tests"/doc_translate/fuzz-inputs/*.odt
seed styles "$tests"/workbook/fuzz-inputs/styles-*
# The viewer's pictures, behind the bytes of their extension and a scale of about 1.
for f in "$here"/../tests/app/viewer/fuzz-inputs/*; do
    case ${f##*.} in png) byte=00 ;; jpg) byte=01 ;; tif) byte=02 ;; bmp) byte=03 ;; webp) byte=04 ;; gif) byte=05 ;; esac
    { printf "\\x$byte\\x20"; cat "$f"; } >"$out/viewer_image/fuzz-input-$(basename "$f")"
done
