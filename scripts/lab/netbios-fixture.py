#!/usr/bin/python3
"""A NetBIOS name service peer that answers node-status queries the way --mode says.

Runs inside a lab host on UDP port 137. For every query it prints "query <transaction id> from <address>"
and answers (or not) according to the mode (other peers on the LAN, such as an nmbd
registering its names by broadcast, are logged the same way):

  silent          never answers
  valid           a well-formed reply naming --name
  second-record   first record a group name with suffix 0x00, second the unique --name
  group-only      only a group name with suffix 0x00 and a unique name with suffix 0x20
  latin1          the unique name is --name followed by the byte 0xE9
  truncated       a well-formed reply cut inside the unit identifier
  huge-count      claims 255 names but carries one
  short           twelve bytes: a header and nothing more
  wrong-id        a well-formed reply with another transaction id
  wrong-port      a well-formed reply, sent from port 1137 instead of 137

Stops after --seconds. Prints "ready" once the port is bound.
"""
import argparse
import socket
import struct
import time


def encoded_star() -> bytes:
    raw = b"*" + b"\0" * 15
    return bytes([0x20]) + b"".join(bytes([0x41 + (c >> 4), 0x41 + (c & 0x0F)]) for c in raw) + b"\0"


def record(name: bytes, suffix: int, group: bool) -> bytes:
    flags = 0x8400 if group else 0x0400
    return name[:15].ljust(15, b" ") + bytes([suffix]) + struct.pack("!H", flags)


def reply(tid: int, records: list, claimed=None) -> bytes:
    names = b"".join(records)
    count = len(records) if claimed is None else claimed
    stats = bytes.fromhex("001132000021") + b"\0" * 40
    data = bytes([count]) + names + stats
    return (struct.pack("!HHHHHH", tid, 0x8400, 0, 1, 0, 0) + encoded_star()
            + struct.pack("!HHIH", 0x21, 1, 0, len(data)) + data)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", required=True)
    parser.add_argument("--name", default="FIXTURE")
    parser.add_argument("--seconds", type=float, default=20.0)
    args = parser.parse_args()
    name = args.name.encode("latin-1")
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("0.0.0.0", 137))
    other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    other.bind(("0.0.0.0", 1137))
    print("ready", flush=True)
    end = time.monotonic() + args.seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        sock.settimeout(left)
        try:
            query, peer = sock.recvfrom(2048)
        except socket.timeout:
            return
        if len(query) < 2:
            continue
        tid = struct.unpack("!H", query[:2])[0]
        print("query %d from %s" % (tid, peer[0]), flush=True)
        mode = args.mode
        unique = record(name, 0x00, False)
        answer, sender = None, sock
        if mode == "valid":
            answer = reply(tid, [unique, record(name, 0x20, False)])
        elif mode == "second-record":
            answer = reply(tid, [record(b"WORKGROUP", 0x00, True), unique])
        elif mode == "group-only":
            answer = reply(tid, [record(b"WORKGROUP", 0x00, True), record(name, 0x20, False)])
        elif mode == "latin1":
            answer = reply(tid, [record(name + b"\xe9", 0x00, False)])
        elif mode == "truncated":
            full = reply(tid, [unique])
            answer = full[:57 + 18 + 3]
        elif mode == "huge-count":
            answer = reply(tid, [unique], claimed=255)[:200]
        elif mode == "short":
            answer = struct.pack("!HHHHHH", tid, 0x8400, 0, 1, 0, 0)
        elif mode == "wrong-id":
            answer = reply((tid + 1) & 0xFFFF, [unique])
        elif mode == "wrong-port":
            answer, sender = reply(tid, [unique]), other
        if answer is not None:
            sender.sendto(answer, peer)


if __name__ == "__main__":
    main()
