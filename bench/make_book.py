"""A workbook for the benchmarks, written by openpyxl: make_book.py OUT [ROWS].

ROWS rows (10,000 by default): columns A to H random numbers, I and J the
texts "matn R-C" (row and column), K the SUM of A to H of its row, saved
without cached values, so that loading it evaluates every SUM."""
import random, sys

import openpyxl

random.seed(7)
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
book = openpyxl.Workbook()
sheet = book.active
for r in range(1, rows + 1):
    sheet.append([random.random() * 1000 for _ in range(8)] + [f"matn {r}-9", f"matn {r}-10", f"=SUM(A{r}:H{r})"])
book.save(sys.argv[1])
