#!/usr/bin/env python3
"""Reads a reader's identity through markdev with ctypes: model, serial
number, firmware version and OEM text, one "name: value" line each.

The library is loaded by its soname; set MARKDEV_LIBRARY to load another file.
A text field comes through gyqe (the command, then a read-back text whose
window is seen up to its first NUL). The serial number is 4 raw bytes that may
include 0: it is fetched with OmrS and OmrG into a buffer that holds the window.
"""
import ctypes
import os
import sys

lib = ctypes.CDLL(os.environ.get("MARKDEV_LIBRARY", "libmarkdev.so.0"))
lib.OmrS.argtypes = [ctypes.c_char_p]
lib.OmrS.restype = None
lib.OmrG.argtypes = [ctypes.c_char_p]
lib.OmrG.restype = None
lib.gyqe.argtypes = [ctypes.c_char_p]
lib.gyqe.restype = ctypes.c_char_p  # copied into a bytes object at once


def read_back_text(spaces):
    return b"r A 001" + b" " * spaces + b"/"


def text_field(command, spaces):
    status = lib.gyqe(command)
    if not status.startswith(b"OK"):
        raise RuntimeError('"%s" answered %s' % (command.decode(), status.decode("latin-1")))
    text = lib.gyqe(read_back_text(spaces))
    return text.decode("latin-1").strip("".join(chr(c) for c in range(33)))


def serial_number():
    reply = ctypes.create_string_buffer(1024)
    lib.OmrS(b"R sn/")
    lib.OmrG(reply)
    if not reply.value.startswith(b"OK"):
        raise RuntimeError('"R sn/" answered %s' % reply.value.decode("latin-1"))
    lib.OmrS(read_back_text(100))
    lib.OmrG(reply)  # the window: 108 raw bytes
    return int.from_bytes(reply.raw[:4], "big")


def main():
    online = lib.gyqe(b"R m/")
    if online != b"U":
        print('no reader online ("R m/" answered %s)' % online.decode("latin-1"), file=sys.stderr)
        return 1
    try:
        print("model: " + text_field(b"v/", 100))
        print("serial number: %d" % serial_number())
        print("firmware version: " + text_field(b"R fv/", 100))
        print("OEM text: " + text_field(b"ROEM/", 200))
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
