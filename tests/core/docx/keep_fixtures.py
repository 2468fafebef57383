#!/usr/bin/env python3
"""Word files for the tests of a save over the source, made by python-docx as
a word processor writes them (revision ids on every paragraph, proofing
marks): keep_fixtures.py KIND OUT.docx, KIND one of
breaks: a title, page and column breaks inside runs, a table;
bare-section, no-section: the same with final section properties that give no
page size or margins, or none at all;
controls: a table whose second row and its two cells stand in content
controls bound to data;
nested: a table whose first cell holds a 2x2 table with a link."""
import sys
from docx import Document
from docx.enum.text import WD_BREAK
from docx.oxml.ns import qn
from docx.oxml import OxmlElement
from docx.opc.constants import RELATIONSHIP_TYPE as RT

def revised(d):
    for i, p in enumerate(d.element.body.iter(qn('w:p'))):
        p.set(qn('w:rsidR'), '00A1%04X' % i)
        p.set(qn('w:rsidRDefault'), '00B2%04X' % i)
        p.insert(1 if p.pPr is not None else 0, OxmlElement('w:proofErr'))
        p[1 if p.pPr is not None else 0].set(qn('w:type'), 'spellStart')

def breaks(d):
    d.add_paragraph('Annual report', style='Title')
    p = d.add_paragraph()
    r = p.add_run('Before the break')
    r.add_break(WD_BREAK.PAGE)
    r.add_text('after the break')
    p.paragraph_format.space_after = 0
    p = d.add_paragraph('Left column')
    p.runs[0].add_break(WD_BREAK.COLUMN)
    p.runs[0].add_text('right column')
    p = d.add_paragraph()
    p.add_run('Second page break')
    p.add_run().add_break(WD_BREAK.PAGE)
    t = d.add_table(rows=2, cols=2)
    for r_, row in enumerate(t.rows):
        for c, cell in enumerate(row.cells):
            cell.text = 'cell %d%d' % (r_, c)
    d.add_paragraph('Closing words')

def wrap(element, tag, binding):
    sdt = OxmlElement('w:sdt')
    pr = OxmlElement('w:sdtPr')
    alias = OxmlElement('w:alias'); alias.set(qn('w:val'), tag); pr.append(alias)
    t = OxmlElement('w:tag'); t.set(qn('w:val'), tag); pr.append(t)
    b = OxmlElement('w:dataBinding')
    b.set(qn('w:xpath'), '/invoice/' + binding)
    b.set(qn('w:storeItemID'), '{11111111-2222-3333-4444-555555555555}')
    pr.append(b)
    sdt.append(pr)
    content = OxmlElement('w:sdtContent')
    sdt.append(content)
    element.addprevious(sdt)
    content.append(element)

def controls(d):
    d.add_paragraph('Invoice', style='Title')
    t = d.add_table(rows=2, cols=2)
    t.rows[0].cells[0].text = 'Description'
    t.rows[0].cells[1].text = 'Price'
    t.rows[1].cells[0].text = 'Paper'
    t.rows[1].cells[1].text = '12.50'
    row = t.rows[1]._tr
    for i, tc in enumerate(list(row.iter(qn('w:tc')))):
        wrap(tc, ['Description', 'Price'][i], ['item/desc', 'item/price'][i])
    wrap(row, 'Repeat', 'item')
    d.add_paragraph('Closing words')

def nested(d):
    d.add_paragraph('Price list', style='Title')
    t = d.add_table(rows=2, cols=2)
    t.style = 'Table Grid'
    cell = t.rows[0].cells[0]
    inner = cell.add_table(rows=2, cols=2)
    inner.style = 'Table Grid'
    cell._tc.remove(cell._tc.find(qn('w:p')))
    for r_, row in enumerate(inner.rows):
        for c, inner_cell in enumerate(row.cells):
            inner_cell.text = 'inner %d%d' % (r_, c)
    p = inner.rows[0].cells[1].paragraphs[0]
    rid = p.part.relate_to('https://example.com/prices', RT.HYPERLINK, is_external=True)
    h = OxmlElement('w:hyperlink'); h.set(qn('r:id'), rid)
    run = OxmlElement('w:r'); text = OxmlElement('w:t'); text.text = ' see prices'; text.set(qn('xml:space'), 'preserve')
    run.append(text); h.append(run); p._p.append(h)
    t.rows[0].cells[1].text = 'outer 01'
    t.rows[1].cells[0].text = 'outer 10'
    t.rows[1].cells[1].text = 'outer 11'
    d.add_paragraph('Closing words')

kind, out = sys.argv[1], sys.argv[2]
d = Document()
{'controls': controls, 'nested': nested}.get(kind, breaks)(d)
revised(d)
sect = d.element.body.find(qn('w:sectPr'))
if kind == 'bare-section':
    for name in ('w:pgSz', 'w:pgMar'):
        sect.remove(sect.find(qn(name)))
if kind == 'no-section':
    d.element.body.remove(sect)
d.save(out)
