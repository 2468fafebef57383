# Writes a document the way python-docx's users do: built-in heading, list and
# table styles from its template. Usage: python_docx.py OUT.docx
import sys

import docx

document = docx.Document()
document.add_heading('Python made document', 1)
document.add_paragraph('Plain body text here.')
document.add_paragraph('first numbered', style='List Number')
document.add_paragraph('second numbered', style='List Number')
document.add_paragraph('a bullet', style='List Bullet')
table = document.add_table(rows=2, cols=2)
table.style = 'Table Grid'
for (row, column), text in {(0, 0): 'head one', (0, 1): 'head two', (1, 0): 'cell three', (1, 1): 'cell four'}.items():
    table.cell(row, column).text = text
document.add_heading('Second heading', 2)
document.save(sys.argv[1])
