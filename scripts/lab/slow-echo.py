#!/usr/bin/python3
"""Answers ICMP echo requests to one address after a fixed delay, for a host whose kernel does not answer.

Runs inside the lab's slow host (net.ipv4.icmp_echo_ignore_all=1 there). A raw ICMP socket
still sees the requests; each is answered once, with the same identifier, sequence and data.
"""
import argparse
import heapq
import select
import socket
import struct
import time


def checksum(data: bytes) -> int:
    if len(data) % 2:
        data += b"\0"
    s = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    s = (s >> 16) + (s & 0xFFFF)
    s += s >> 16
    return ~s & 0xFFFF


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--delay-ms", type=int, default=300)
    parser.add_argument("--address", required=True, help="this host's own address")
    args = parser.parse_args()
    delay = args.delay_ms / 1000.0
    sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    pending = []  # (due time, counter, destination, reply bytes)
    counter = 0
    while True:
        wait = None
        if pending:
            wait = max(0.0, pending[0][0] - time.monotonic())
        readable, _, _ = select.select([sock], [], [], wait)
        if readable:
            packet, (src, _) = sock.recvfrom(65535)
            ihl = (packet[0] & 0x0F) * 4
            icmp = packet[ihl:]
            # Like a kernel that ignores broadcast echoes: only pings to this host's address.
            unicast = len(packet) >= 20 and socket.inet_ntoa(packet[16:20]) == args.address
            if unicast and len(icmp) >= 8 and icmp[0] == 8 and icmp[1] == 0:
                unsummed = b"\0\0\0\0" + icmp[4:]
                reply = b"\0\0" + struct.pack("!H", checksum(unsummed)) + icmp[4:]
                counter += 1
                heapq.heappush(pending, (time.monotonic() + delay, counter, src, reply))
        now = time.monotonic()
        while pending and pending[0][0] <= now:
            _, _, dst, reply = heapq.heappop(pending)
            try:
                sock.sendto(reply, (dst, 0))
            except OSError:
                pass


if __name__ == "__main__":
    main()
