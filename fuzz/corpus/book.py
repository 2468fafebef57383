# A workbook as openpyxl writes it: two sheets, formulas across them, a merge,
# a font and a fill. make-seeds.sh runs it with Debian's python3.
import sys

import openpyxl
from openpyxl.styles import Font, PatternFill

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Жами"
ws.append(["Nomi", "Soni", "Narx"])
ws.append(["olma", 3, 1.5])
ws.append(["nok", 2, 2.25])
ws["D2"] = "=B2*C2"
ws["D3"] = "=B3*C3"
ws["D4"] = "=SUM(D2:D3)"
ws["A1"].font = Font(bold=True, color="FF0000")
ws["B1"].fill = PatternFill("solid", fgColor="FFFF00")
ws.merge_cells("A5:C5")
ws["A5"] = "Hammasi"
wb.create_sheet("Sheet 2")["A1"] = "='Жами'!D4"
wb.save(sys.argv[1])
