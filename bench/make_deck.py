"""A presentation for the benchmarks: make_deck.py OUT SLIDES [PICTURE_SIDE].

A title a slide, one layout, one master and a theme; with PICTURE_SIDE, each
slide also holds a PNG of that many pixels a side, of noise, so that nothing
compresses."""
import random, struct, sys, zipfile, zlib
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/presentationml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CT = "application/vnd.openxmlformats-officedocument.presentationml."
NS = f'xmlns:a="{A}" xmlns:r="{R}" xmlns:p="{P}"'
random.seed(7)

def rels(items):
    body = "".join(f'<Relationship Id="{i}" Type="{REL}{k}" Target="{t}"/>' for i, k, t in items)
    return f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{body}</Relationships>'

def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + random.randbytes(width * 3) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))

def tree(shapes):
    return ('<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            f'<p:grpSpPr/>{shapes}</p:spTree></p:cSld>')

def title(text):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title"/><p:cNvSpPr/><p:nvPr><p:ph type="title"/></p:nvPr>'
            '</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="uz-Latn-UZ"/>'
            f'<a:t>{text}</a:t></a:r></a:p></p:txBody></p:sp>')

slides = int(sys.argv[2])
side = int(sys.argv[3]) if len(sys.argv) > 3 else 0
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
         f'<Override PartName="/ppt/presentation.xml" ContentType="{CT}presentation.main+xml"/>'
         f'<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="{CT}slideMaster+xml"/>'
         f'<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="{CT}slideLayout+xml"/>'
         '<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>'
         + "".join(f'<Override PartName="/ppt/slides/slide{n}.xml" ContentType="{CT}slide+xml"/>'
                   for n in range(1, slides + 1)) + "</Types>")
out.writestr("[Content_Types].xml", types)
out.writestr("_rels/.rels", rels([("rId1", "officeDocument", "ppt/presentation.xml")]))
out.writestr("ppt/presentation.xml",
             f'<p:presentation {NS}><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>'
             '<p:sldIdLst>' + "".join(f'<p:sldId id="{255 + n}" r:id="rId{n + 1}"/>' for n in range(1, slides + 1))
             + '</p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>')
out.writestr("ppt/_rels/presentation.xml.rels",
             rels([("rId1", "slideMaster", "slideMasters/slideMaster1.xml")]
                  + [(f"rId{n + 1}", "slide", f"slides/slide{n}.xml") for n in range(1, slides + 1)]))
scheme = "".join(f'<a:{k}><a:srgbClr val="{v}"/></a:{k}>' for k, v in
                 [("dk1", "000000"), ("lt1", "FFFFFF"), ("dk2", "44546A"), ("lt2", "E7E6E6"), ("accent1", "4472C4"),
                  ("accent2", "ED7D31"), ("accent3", "A5A5A5"), ("accent4", "FFC000"), ("accent5", "5B9BD5"),
                  ("accent6", "70AD47"), ("hlink", "0563C1"), ("folHlink", "954F72")])
out.writestr("ppt/theme/theme1.xml",
             f'<a:theme xmlns:a="{A}" name="Bench"><a:themeElements><a:clrScheme name="Bench">{scheme}</a:clrScheme>'
             '<a:fontScheme name="Bench"><a:majorFont><a:latin typeface="DejaVu Sans"/><a:ea typeface=""/><a:cs typeface=""/>'
             '</a:majorFont><a:minorFont><a:latin typeface="DejaVu Sans"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>'
             '</a:fontScheme><a:fmtScheme name="Bench"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
             '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
             '</a:fillStyleLst><a:lnStyleLst><a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
             '<a:ln w="12700"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="19050"><a:solidFill>'
             '<a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/>'
             '</a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>'
             '</a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill>'
             '<a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst>'
             '</a:fmtScheme></a:themeElements></a:theme>')
out.writestr("ppt/slideMasters/slideMaster1.xml",
             f'<p:sldMaster {NS}>' + tree(title("")) +
             '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
             'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
             '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst>'
             '<p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz="4000"/></a:lvl1pPr></p:titleStyle><p:bodyStyle/>'
             '<p:otherStyle/></p:txStyles></p:sldMaster>')
out.writestr("ppt/slideMasters/_rels/slideMaster1.xml.rels",
             rels([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"), ("rId2", "theme", "../theme/theme1.xml")]))
out.writestr("ppt/slideLayouts/slideLayout1.xml",
             f'<p:sldLayout {NS} type="titleOnly"><p:cSld name="Title Only"><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/>'
             '<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld></p:sldLayout>')
out.writestr("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
             rels([("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")]))
for n in range(1, slides + 1):
    if not side:
        out.writestr(f"ppt/slides/slide{n}.xml", f'<p:sld {NS}>' + tree(title(f"Slide {n}")) + "</p:sld>")
        out.writestr(f"ppt/slides/_rels/slide{n}.xml.rels",
                     rels([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")]))
        continue
    picture = ('<p:pic><p:nvPicPr><p:cNvPr id="3" name="Picture"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>'
               '<p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>'
               '<p:spPr><a:xfrm><a:off x="1524000" y="1524000"/><a:ext cx="4064000" cy="4064000"/></a:xfrm>'
               '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>')
    out.writestr(f"ppt/slides/slide{n}.xml", f'<p:sld {NS}>' + tree(title(f"Slide {n} of the harvest") + picture) + "</p:sld>")
    out.writestr(f"ppt/slides/_rels/slide{n}.xml.rels",
                 rels([("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"), ("rId2", "image", f"../media/image{n}.png")]))
    out.writestr(zipfile.ZipInfo(f"ppt/media/image{n}.png"), png(side, side), zipfile.ZIP_DEFLATED)
out.close()
