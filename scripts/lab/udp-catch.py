#!/usr/bin/python3
"""Prints every UDP datagram that reaches a port, as one line of hex, and flushes each line.

Started by tests inside a lab host; stops after --count datagrams or --seconds, whichever
comes first. Prints "ready" once the port is bound.
"""
import argparse
import socket
import sys
import time


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=9)
    parser.add_argument("--count", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=20.0)
    args = parser.parse_args()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("0.0.0.0", args.port))
    print("ready", flush=True)
    end = time.monotonic() + args.seconds
    for _ in range(args.count):
        left = end - time.monotonic()
        if left <= 0:
            break
        sock.settimeout(left)
        try:
            data, _ = sock.recvfrom(65535)
        except socket.timeout:
            break
        print(data.hex(), flush=True)
    sys.exit(0)


if __name__ == "__main__":
    main()
