#!/usr/bin/env python3
"""Writes a word-processing sample as LibreOffice saves it: a flat ODT with
headings, lists, a table, a picture, footnotes and "Page N of M" bands in
Uzbek Latin, Uzbek Cyrillic, Karakalpak and Russian, converted to DOCX by
soffice. Usage: sample_doc.py OUT.docx [SECTIONS]; about four sections fill
three pages."""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

LATIN = ("O‘zbekiston Respublikasi hukumati yangi hisobotni e’lon qildi. Hisobotda "
         "iqtisodiyot, ta’lim va sog‘liqni saqlash sohalaridagi o‘zgarishlar batafsil yoritilgan.")
CYRILLIC = ("Ўзбекистон Республикаси ҳукумати янги ҳисоботни эълон қилди. Ҳисоботда "
            "иқтисодиёт, таълим ва соғлиқни сақлаш соҳаларидаги ўзгаришлар батафсил ёритилган.")
KARAKALPAK = ("Qaraqalpaqstan Respublikası húkimeti jańa esabattı járiyaladı. Esabatta "
              "ekonomika, bilimlendiriw hám densawlıqtı saqlaw tarawlarındaǵı ózgerisler kórsetilgen.")
RUSSIAN = ("Правительство Республики Узбекистан опубликовало новый отчёт. В отчёте подробно "
           "описаны изменения в экономике, образовании и здравоохранении.")


def png(width, height):
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(
            bytes((40 + x * 200 // width, 90 + y * 120 // height, 200, 255)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def section(n, picture):
    note = n * 3
    out = [f'<text:h text:style-name="Heading_20_1" text:outline-level="1">{n}. Bo‘lim — Раздел {n}</text:h>',
           f'<text:p text:style-name="Text_20_body">{esc(LATIN)}<text:note text:id="ftn{note}" text:note-class="footnote">'
           f'<text:note-citation>{note}</text:note-citation><text:note-body><text:p text:style-name="Footnote">'
           f'Izoh {n}: manba — davlat statistika qo‘mitasi.</text:p></text:note-body></text:note> {esc(LATIN)}</text:p>',
           f'<text:p text:style-name="Text_20_body">{esc(CYRILLIC)} {esc(CYRILLIC)}</text:p>',
           f'<text:h text:style-name="Heading_20_2" text:outline-level="2">{n}.1 Qoraqalpoqcha</text:h>',
           f'<text:p text:style-name="Text_20_body">{esc(KARAKALPAK)}<text:note text:id="ftn{note + 1}" '
           f'text:note-class="footnote"><text:note-citation>{note + 1}</text:note-citation><text:note-body>'
           f'<text:p text:style-name="Footnote">Túsindirme {n}.</text:p></text:note-body></text:note></text:p>',
           '<text:list text:style-name="L1">']
    for item in ("Birinchi band", "Второй пункт", "Úshinshi bánt"):
        out.append(f'<text:list-item><text:p text:style-name="P_List">{item} — {n}</text:p></text:list-item>')
    out.append('</text:list><text:list text:style-name="L2">')
    for item in ("Iqtisodiyot", "Ta’lim", "Здравоохранение"):
        out.append(f'<text:list-item><text:p text:style-name="P_Num">{item}</text:p></text:list-item>')
    out.append('</text:list>')
    out.append(f'<table:table table:name="T{n}" table:style-name="Tbl"><table:table-column '
               f'table:number-columns-repeated="3"/>')
    for r, row in enumerate((("Ko‘rsatkich", "Показатель", "Kórsetkish"),
                             (f"{n * 10}%", f"{n * 7},5", f"{n + 100}"),
                             ("Jami", "Итого", "Jámi"))):
        out.append('<table:table-row>')
        for cell in row:
            out.append(f'<table:table-cell table:style-name="Cell" office:value-type="string">'
                       f'<text:p text:style-name="Table_20_Contents">{esc(cell)}</text:p></table:table-cell>')
        out.append('</table:table-row>')
    out.append('</table:table>')
    out.append(f'<text:p text:style-name="Text_20_body">{esc(RUSSIAN)}<text:note text:id="ftn{note + 2}" '
               f'text:note-class="footnote"><text:note-citation>{note + 2}</text:note-citation><text:note-body>'
               f'<text:p text:style-name="Footnote">Примечание {n}.</text:p></text:note-body></text:note> '
               f'{esc(RUSSIAN)}</text:p>')
    if picture:
        out.append('<text:p text:style-name="Text_20_body"><draw:frame draw:name="pic" text:anchor-type="as-char" '
                   'svg:width="4cm" svg:height="2.5cm"><draw:image><office:binary-data>'
                   + base64.b64encode(png(64, 40)).decode() + '</office:binary-data></draw:image></draw:frame></text:p>')
    return "\n".join(out)


def document(sections):
    body = "\n".join(section(n, n % 2 == 1) for n in range(1, sections + 1))
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'"/>
</office:font-face-decls>
<office:styles>
 <style:default-style style:family="paragraph"><style:text-properties style:font-name="DejaVu Sans" fo:font-size="11pt"/></style:default-style>
 <style:style style:name="Standard" style:family="paragraph"/>
 <style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0.25cm"/></style:style>
 <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:default-outline-level="1">
  <style:paragraph-properties fo:margin-top="0.42cm" fo:margin-bottom="0.21cm" fo:keep-with-next="always"/>
  <style:text-properties fo:font-size="18pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:default-outline-level="2">
  <style:paragraph-properties fo:margin-top="0.35cm" fo:margin-bottom="0.21cm" fo:keep-with-next="always"/>
  <style:text-properties fo:font-size="14pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Footnote" style:family="paragraph"><style:text-properties fo:font-size="9pt"/></style:style>
 <style:style style:name="Table_20_Contents" style:display-name="Table Contents" style:family="paragraph"/>
 <style:style style:name="Header" style:family="paragraph"><style:text-properties fo:font-size="9pt"/></style:style>
 <style:style style:name="Footer" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/>
  <style:text-properties fo:font-size="9pt"/></style:style>
 <text:list-style style:name="L1"><text:list-level-style-bullet text:level="1" text:bullet-char="•">
  <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
  <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/>
  </style:list-level-properties></text:list-level-style-bullet></text:list-style>
 <text:list-style style:name="L2"><text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1">
  <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
  <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/>
  </style:list-level-properties></text:list-level-style-number></text:list-style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="P_List" style:family="paragraph" style:list-style-name="L1"/>
 <style:style style:name="P_Num" style:family="paragraph" style:list-style-name="L2"/>
 <style:style style:name="Tbl" style:family="table"><style:table-properties style:width="16cm" table:align="margins"/></style:style>
 <style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #000000"/></style:style>
 <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
  fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm"/>
  <style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom="0.5cm"/></style:header-style>
  <style:footer-style><style:header-footer-properties fo:min-height="0cm" fo:margin-top="0.5cm"/></style:footer-style>
 </style:page-layout>
</office:automatic-styles>
<office:master-styles>
 <style:master-page style:name="Standard" style:page-layout-name="pm1">
  <style:header><text:p text:style-name="Header">Hisobot — Отчёт 2026</text:p></style:header>
  <style:footer><text:p text:style-name="Footer">Page <text:page-number text:select-page="current">1</text:page-number> of <text:page-count>1</text:page-count></text:p></style:footer>
 </style:master-page>
</office:master-styles>
<office:body><office:text>
<text:h text:style-name="Heading_20_1" text:outline-level="1">Yillik hisobot — Годовой отчёт</text:h>
{body}
</office:text></office:body></office:document>
'''


def main():
    out = os.path.abspath(sys.argv[1])
    sections = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, os.path.splitext(os.path.basename(out))[0] + ".fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(document(sections))
        profile = "file://" + os.path.join(tmp, "profile")
        subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to", "docx",
                        "--outdir", tmp, source], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=240)
        shutil.move(os.path.join(tmp, os.path.basename(source)[:-5] + ".docx"), out)


if __name__ == "__main__":
    main()
