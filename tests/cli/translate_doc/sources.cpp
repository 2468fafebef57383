/*
 * Holds the three flat OpenDocument documents from which the tests make their office files. Each
 * one is a complete XML file in a raw string, written to disk by a test and then converted by
 * LibreOffice to the format under test. The include is needed for linking as well: a const at
 * namespace scope is local to its source file unless an extern declaration, here the one in the
 * header, comes first. The views point at string literals, so they stay valid for the whole run.
 * Expected counts, names and numbers in the tests depend on this content, so an edit here has to
 * be carried over to them.
 */
#include "office_files.hpp"

namespace translate_doc_test {

// Puts text in the places where a word-processing file keeps it apart from the plain body. The
// first paragraph is cut into runs by a bold and an italic span and has a footnote anchored at its
// end; the second has a comment in the middle of its sentence, so "Rahbar fikri" and " yozildi."
// lie on either side of it. The header text belongs to the master page, not to the body. The
// apostrophe in "bo'ldi" is part of an Uzbek letter and has to be read together with the o. The
// XML declaration must be the very first characters, so nothing may stand between the opening
// delimiter and it.
const std::string_view report_fodt = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles/>
 <office:automatic-styles>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/><style:header-style/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p>Yillik hisobot sarlavhasi</text:p></style:header>
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:p>Bu yil <text:span text:style-name="B">muhim</text:span> va <text:span text:style-name="I">qiziqarli</text:span> bo'ldi.<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Izoh matni pastda</text:p></text:note-body></text:note></text:p>
   <text:p>Rahbar fikri<office:annotation><dc:creator>Tester</dc:creator><text:p>Sharh matni shu</text:p></office:annotation> yozildi.</text:p>
   <table:table table:name="Jadval">
    <table:table-column table:number-columns-repeated="2"/>
    <table:table-row><table:table-cell><text:p>Shahar</text:p></table:table-cell><table:table-cell><text:p>Aholi</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell><text:p>Toshkent</text:p></table:table-cell><table:table-cell><text:p>Samarqand</text:p></table:table-cell></table:table-row>
   </table:table>
  </office:text>
 </office:body>
</office:document>
)xml";

// The first slide has a title, a plain text box and speaker notes; the second has only a title, so
// slide order can be seen from "Birinchi" and "Ikkinchi". The presentation:class attribute marks
// the title and notes frames, and the box without it is ordinary text. Its bold word splits one
// paragraph into "Bu ", "qalin" and " matn", where the spaces at the edges must survive for the
// words to stay apart. The title ends at 1 + 3 = 4 cm and the box starts at 5 cm, so the two do
// not overlap when the slide is drawn for a PDF.
const std::string_view deck_fodp = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 </office:automatic-styles>
 <office:body>
  <office:presentation>
   <draw:page draw:name="page1">
    <draw:frame presentation:class="title" svg:x="2cm" svg:y="1cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Birinchi slayd</text:p></draw:text-box></draw:frame>
    <draw:frame svg:x="2cm" svg:y="5cm" svg:width="20cm" svg:height="5cm"><draw:text-box><text:p>Bu <text:span text:style-name="B">qalin</text:span> matn</text:p></draw:text-box></draw:frame>
    <presentation:notes><draw:frame presentation:class="notes" svg:x="2cm" svg:y="12cm" svg:width="17cm" svg:height="10cm"><draw:text-box><text:p>Ma'ruzachi eslatmasi</text:p></draw:text-box></draw:frame></presentation:notes>
   </draw:page>
   <draw:page draw:name="page2">
    <draw:frame presentation:class="title" svg:x="2cm" svg:y="1cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Ikkinchi slayd</text:p></draw:text-box></draw:frame>
   </draw:page>
  </office:presentation>
 </office:body>
</office:document>
)xml";

// Refers to sheets by formula, named range, validation list and hyperlink. The prices give 12 + 30
// + 7.5 = 49.5, the second sheet doubles that to 99, and the first halves it back to 49.5, so a
// lost reference in either direction changes a number. There is no cycle, because the doubled sum
// reads B2:B4 and not the cell that halves it. The literal "Savdo!A1" only looks like a reference
// and must stay as it is, while [$Savdo.A2] beside it is a real one. The delimiter xml is
// required: the formulas contain a parenthesis followed by a quote, which would end a plain raw
// string.
const std::string_view book_fods = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body>
  <office:spreadsheet>
   <table:content-validations>
    <table:content-validation table:name="val1" table:condition="of:cell-content-is-in-list([$Savdo.$A$2:.$A$4])" table:allow-empty-cell="true" table:base-cell-address="$'Oylik hisobot'.A4"/>
   </table:content-validations>
   <table:table table:name="Savdo">
    <table:table-row><table:table-cell office:value-type="string"><text:p>Mahsulot</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Narx</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>Olma</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="12"><text:p>12</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>Nok</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="30"><text:p>30</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>Uzum</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="7.5"><text:p>7.5</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>Jami</text:p></table:table-cell><table:table-cell table:formula="of:=SUM([.B2:.B4])" office:value-type="float" office:value="49.5"><text:p>49.5</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell/><table:table-cell table:formula="of:=[$'Oylik hisobot'.B1]/2" office:value-type="float" office:value="49.5"><text:p>49.5</text:p></table:table-cell></table:table-row>
   </table:table>
   <table:table table:name="Oylik hisobot">
    <table:table-row><table:table-cell office:value-type="string"><text:p>Umumiy summa</text:p></table:table-cell><table:table-cell table:formula="of:=SUM([$Savdo.B2:.B4])*2" office:value-type="float" office:value="99"><text:p>99</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>Matn</text:p></table:table-cell><table:table-cell table:formula="of:=&quot;Savdo!A1&quot;&amp;[$Savdo.A2]" office:value-type="string" office:string-value="Savdo!A1Olma"><text:p>Savdo!A1Olma</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p>Nomli</text:p></table:table-cell><table:table-cell table:formula="of:=Narxlar*1" office:value-type="float" office:value="49.5"><text:p>49.5</text:p></table:table-cell></table:table-row>
    <table:table-row><table:table-cell office:value-type="string"><text:p><text:a xlink:href="#Savdo.A1">Havola</text:a></text:p></table:table-cell><table:table-cell table:content-validation-name="val1" office:value-type="string"><text:p>Olma</text:p></table:table-cell></table:table-row>
   </table:table>
   <table:named-expressions>
    <table:named-range table:name="Narxlar" table:base-cell-address="$Savdo.$B$5" table:cell-range-address="$Savdo.$B$5"/>
   </table:named-expressions>
  </office:spreadsheet>
 </office:body>
</office:document>
)xml";

} // namespace translate_doc_test
