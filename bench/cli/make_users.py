#!/usr/bin/env python3
"""Writes a users.dat of N records (default 1,000,000): names and real names
of varying lengths, code page 437 letters among them, junk after the texts,
sexes and flags varying. make_users.py FILE [N]"""
import sys

path = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
filler = bytes((0x21 + (i * 7) % 90) for i in range(694))
firsts = [b"Night", b"Ghost", b"Pixel", b"Zo\x89", b"Iron", b"Velvet", b"Byte", b"Lady"]
lasts = [b"Owl", b"Rider", b"Mike", b"Bandit", b"Luck", b"Caf\x82", b"Moon", b"Star"]
with open(path, "wb") as f:
    chunk = []
    for n in range(count):
        rec = bytearray(filler)
        name = firsts[n % 8] + b" " + lasts[(n // 8) % 8] + b" " + str(n).encode()
        real = b"Real " + lasts[n % 8] + b" " + firsts[(n // 3) % 8]
        rec[0] = len(name)
        rec[1:1 + len(name)] = name
        rec[37] = len(real)
        rec[38:38 + len(real)] = real
        rec[241] = ord("M") if n % 3 else ord("F")
        rec[457] = n % 256
        chunk.append(bytes(rec))
        if len(chunk) == 4096:
            f.write(b"".join(chunk))
            chunk = []
    f.write(b"".join(chunk))
