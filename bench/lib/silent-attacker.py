#!/usr/bin/python3
"""Holds connections to a data service that never complete a package, as one
host with one short script would: SILENT connections that send nothing and
TRICKLING ones that announce a large body and send one byte of it every
second. Every connection the service closes is opened again at once.

  silent-attacker.py HOST PORT SILENT TRICKLING SECONDS

Prints on exit: "opened N closed_by_service C".
"""
import selectors
import signal
import socket
import sys
import time

host, port = sys.argv[1], int(sys.argv[2])
silent, trickling, seconds = int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])

selector = selectors.DefaultSelector()
opened = 0
closed = 0


def open_one(kind):
    global opened
    try:
        s = socket.create_connection((host, port), timeout=5)
    except OSError:
        return
    s.setblocking(False)
    if kind == "trickle":
        try:
            s.send(b"10000000\x0f\x0f")
        except OSError:
            pass
    selector.register(s, selectors.EVENT_READ, kind)
    opened += 1


for _ in range(silent):
    open_one("silent")
for _ in range(trickling):
    open_one("trickle")

def attack():
    end = time.monotonic() + seconds
    next_byte = time.monotonic() + 1
    while time.monotonic() < end:
        step()
        if time.monotonic() >= next_byte:
            next_byte += 1
            for key in list(selector.get_map().values()):
                if key.data == "trickle":
                    try:
                        key.fileobj.send(b"x")
                    except OSError:
                        pass


def step():
    global closed
    for key, _ in selector.select(timeout=0.1):
        # Readable: the service closed it (it never answers these).
        try:
            data = key.fileobj.recv(4096)
        except OSError:
            data = b""
        if data:
            continue
        selector.unregister(key.fileobj)
        key.fileobj.close()
        closed += 1
        open_one(key.data)


signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
try:
    attack()
finally:
    print(f"opened {opened} closed_by_service {closed}", flush=True)
