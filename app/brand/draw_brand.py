#!/usr/bin/env python3
# Run from this folder: python3 draw_brand.py logo-64.png icon-512.png
# Draws the brand mark: an accent rounded square holding a white page with a
# folded corner and three text lines. Supersampled for smooth edges.
import struct, zlib, sys

def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1: return False
    cx = min(max(x, x0 + r), x1 - r); cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def sample(u, v):
    # u, v in 0..1; returns straight RGBA
    if not inside_round_rect(u, v, 0.02, 0.02, 0.98, 0.98, 0.22): return (0, 0, 0, 0)
    t = v
    bg = (int(37 + (96 - 37) * (1 - t) * 0.5), int(99 + (156 - 99) * (1 - t) * 0.5), 235, 255)
    # page
    px0, py0, px1, py1, fold = 0.27, 0.18, 0.73, 0.82, 0.16
    if px0 <= u <= px1 and py0 <= v <= py1:
        if u - (px1 - fold) > v - py0:
            return bg  # cut corner
        if u >= px1 - fold and v <= py0 + fold:
            return (191, 211, 250, 255)  # the fold
        for ly, lw in ((0.44, 0.34), (0.55, 0.34), (0.66, 0.22)):
            if px0 + 0.07 <= u <= px0 + 0.07 + lw and ly <= v <= ly + 0.045:
                return (37, 99, 235, 255)
        return (255, 255, 255, 255)
    return bg

def render(size, ss=4):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    r, g, b, a = sample((x + (sx + 0.5) / ss) / size, (y + (sy + 0.5) / ss) / size)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            a = acc[3]
            if a == 0: row += bytes(4)
            else: row += bytes([round(acc[0] / a), round(acc[1] / a), round(acc[2] / a), round(a / (ss * ss))])
        rows.append(bytes(row))
    raw = b"".join(rows)
    def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")

open(sys.argv[1], "wb").write(render(64))
open(sys.argv[2], "wb").write(render(512, 2))
