#!/usr/bin/env python3
"""Makes the frozen vectors of the packet check and the connection cipher, written independently of
the C++ code. Run by hand (python3 tools/reference/vectors.py); CI does not run it."""
import math
import struct

MASK = 0xFFFFFFFF


def v(p):
    return math.isqrt(p << 64) % 2**32


CHECK_WORDS = [v(p) for p in (101, 103, 107, 109)]
STANDARD_WORDS = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]
C0 = v(113)
K = [v(p) for p in (127, 131, 137)]
I = [v(p) for p in (139, 149, 151, 157)]
R = [1 + v(p) % 31 for p in (163, 167, 173, 179)]


def rotl(x, n):
    x &= MASK
    return ((x << n) | (x >> (32 - n))) & MASK


# MD5 as RFC 1321 gives it, with the chaining words as a parameter.
S = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4
T = [int(abs(math.sin(i + 1)) * 2**32) & MASK for i in range(64)]


def md5(data, words):
    msg = bytes(data) + b"\x80"
    msg += b"\0" * ((56 - len(msg)) % 64) + struct.pack("<Q", (len(data) * 8) & (2**64 - 1))
    a0, b0, c0, d0 = words
    for off in range(0, len(msg), 64):
        m = struct.unpack("<16I", msg[off:off + 64])
        a, b, c, d = a0, b0, c0, d0
        for i in range(64):
            if i < 16:
                f, g = (b & c) | (~b & d), i
            elif i < 32:
                f, g = (d & b) | (~d & c), (5 * i + 1) % 16
            elif i < 48:
                f, g = b ^ c ^ d, (3 * i + 5) % 16
            else:
                f, g = c ^ (b | (~d & MASK)), (7 * i) % 16
            f = (f + a + T[i] + m[g]) & MASK
            a, d, c = d, c, b
            b = (b + rotl(f, S[i])) & MASK
        a0, b0, c0, d0 = [(x + y) & MASK for x, y in zip((a0, b0, c0, d0), (a, b, c, d))]
    return struct.pack("<4I", a0, b0, c0, d0)


def check(data, words=CHECK_WORDS):
    digest = md5(data, words)
    return bytes(digest[i] for i in (0, 3, 4, 7, 9, 12, 13, 14))


def frame(seq, text, words=CHECK_WORDS):
    body = bytes([seq]) + text
    body += check(body, words)
    return b"%04X" % len(body) + body


def sx(c):
    return (c - 256 if c >= 128 else c) & MASK


def step(a, w):
    def mix(word, value, r):
        return (value + rotl(value ^ word, r)) & MASK
    t = a
    w[0] = mix(w[0], t ^ w[1], R[0])
    t = (t + K[0]) & MASK
    w[1] = mix(w[1], (w[2] - t) & MASK, R[1])
    t = (t + K[1]) & MASK
    w[2] = mix(w[2], w[3] ^ t, R[2])
    t = (t + K[2]) & MASK
    w[3] = mix(w[3], (w[0] + t) & MASK, R[3])


def encrypt(data, w):
    out = bytearray(len(data))
    a = w[0] ^ C0
    r = len(data) % 4
    s = lambda i: w[i] & 0xFF
    if r:
        step(a, w)
        for i in range(r):
            out[i] = ((data[i] + s(i)) & 0xFF) ^ s(3 - i)
            a = (((a << 4) + sx(out[i])) & MASK) ^ w[a % 4]
    for k in range(r, len(data), 4):
        step(a, w)
        lo = lambda: a & 0xFF
        out[k] = ((lo() + data[k] + s(0)) & 0xFF) ^ s(1)
        a = (((a << 4) - sx(out[k])) & MASK) ^ w[3]
        out[k + 1] = ((data[k + 1] - lo() + s(1)) & 0xFF) ^ s(2)
        a = ((a << 4) + sx(out[k + 1]) - w[2]) & MASK
        out[k + 2] = ((lo() + data[k + 2] - s(2)) & 0xFF) ^ s(3)
        a = (((a << 4) - sx(out[k + 2])) & MASK) ^ w[1]
        out[k + 3] = ((data[k + 3] - lo() - s(3)) & 0xFF) ^ s(0)
        a = ((a << 4) + sx(out[k + 3]) + w[0]) & MASK
    return bytes(out)


def decrypt(data, w):
    out = bytearray(len(data))
    a = w[0] ^ C0
    r = len(data) % 4
    s = lambda i: w[i] & 0xFF
    if r:
        step(a, w)
        for i in range(r):
            out[i] = ((data[i] ^ s(3 - i)) - s(i)) & 0xFF
            a = (((a << 4) + sx(data[i])) & MASK) ^ w[a % 4]
    for k in range(r, len(data), 4):
        step(a, w)
        lo = lambda: a & 0xFF
        out[k] = ((data[k] ^ s(1)) - lo() - s(0)) & 0xFF
        a = (((a << 4) - sx(data[k])) & MASK) ^ w[3]
        out[k + 1] = ((data[k + 1] ^ s(2)) + lo() - s(1)) & 0xFF
        a = ((a << 4) + sx(data[k + 1]) - w[2]) & MASK
        out[k + 2] = ((data[k + 2] ^ s(3)) - lo() + s(2)) & 0xFF
        a = (((a << 4) - sx(data[k + 2])) & MASK) ^ w[1]
        out[k + 3] = ((data[k + 3] ^ s(0)) + lo() + s(3)) & 0xFF
        a = ((a << 4) + sx(data[k + 3]) + w[0]) & MASK
    return bytes(out)


def words(b):
    return [int.from_bytes(b[i:i + 4], "little") for i in range(0, 16, 4)]


def key_from_string(text):
    w = list(I)
    encrypt(text + bytes([len(text) & 0xFF]) + b"\0" * 15, w)
    return w


def hexs(b):
    return " ".join("%02x" % x for x in b)


print("check words:", ["0x%08X" % x for x in CHECK_WORDS])
print("cipher C0=0x%08X K=%s I=%s R=%s" % (C0, ["0x%08X" % x for x in K], ["0x%08X" % x for x in I], R))
print("md5 standard '':", md5(b"", STANDARD_WORDS).hex())
print("md5 standard 'abc':", md5(b"abc", STANDARD_WORDS).hex())
print("check standard 'abc':", hexs(check(b"abc", STANDARD_WORDS)))
print("frame standard [c_Delay]:", hexs(frame(1, b"0000[c_Delay]", STANDARD_WORDS)[-8:]))
print("frame project [c_Delay]:", hexs(frame(1, b"0000[c_Delay]")[-8:]))
alice = key_from_string(b"alice")
print("key alice:", ["0x%08X" % x for x in alice])
logon = b"[ch_Logon]alice\rE10ADC3949BA59ABBE56E057F20F883E\r1.12\rMORVEK\r1A2B3C4D\r14"
w = list(alice)
enc = encrypt(logon, w)
print("logon enciphered:", enc.hex(), "high bytes:", sum(1 for x in enc if x >= 0x80))
print("state after:", ["0x%08X" % x for x in w])
w = list(alice)
assert decrypt(enc, w) == logon
# The second logon of "bob" with password "Secret" on serial 0A1B2C3D for a fixed challenge.
challenge = bytes(range(17, 256, 17)) + bytes([1])
key = decrypt(challenge, key_from_string(b"bob"))
print("logon challenge:", ",".join(str(x) for x in challenge))
print("logon key:", ",".join(str(x) for x in key))
digest = md5(b"secret", STANDARD_WORDS).hex().upper().encode()
second = b"[ch_Logon]bob\r" + digest + b"\r1.12\rMORVEK\r0A1B2C3D\r14"
print("logon second frame:", encrypt(second, words(key)).hex())
