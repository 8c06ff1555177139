#!/usr/bin/python3
"""Stands in for the desktop's unlock prompter on the session bus, for the keychain tests.

The keyring daemon shows its prompts through the system prompter (the bus name
org.gnome.keyring.SystemPrompter): it begins prompting, asks for a password, and hears the
answer through a callback object of its own; the password travels encrypted (a Diffie-Hellman
exchange in the 1536-bit IKE group, HKDF-SHA256, AES-128-CBC with PKCS#7 padding).

    unlock-prompter.py answer PASSWORD   types PASSWORD (backslash escapes decoded: "\\n" is a
                                         new line) into every password prompt
    unlock-prompter.py dismiss           dismisses every prompt
    unlock-prompter.py silent            shows every prompt and never answers it

    --stop-daemon prompt                 (after the mode) stops the keyring daemon (SIGSTOP)
                                         when it shows its first prompt, which stays unanswered
    --stop-daemon answered               stops the daemon as its first password prompt is
                                         answered: the answer waits in the stopped daemon

A line on stdin ("answer PASSWORD", "dismiss", "silent") changes how prompts are met from then
on, the one left unanswered on screen included; "mode WORD" on stdout says it was taken.

Writes one line per event to stdout: "ready" once it owns the name, "prompt TYPE" for each
prompt, "stopped" when the daemon ends the prompting, "daemon stopped PID" when it stopped the
daemon.
"""

import base64
import os
import secrets
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from cryptography.hazmat.primitives import hashes, padding  # noqa: E402
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402
from cryptography.hazmat.primitives.kdf.hkdf import HKDF  # noqa: E402

NAME = "org.gnome.keyring.SystemPrompter"
PATH = "/org/gnome/keyring/Prompter"
INTERFACE = "org.gnome.keyring.internal.Prompter"
CALLBACK_INTERFACE = "org.gnome.keyring.internal.Prompter.Callback"
PROTOCOL = "sx-aes-1"

# RFC 3526, 1536-bit MODP group, generator 2.
PRIME = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA4836"
    "1C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804"
    "F1746C08CA237327FFFFFFFFFFFFFFFF",
    16,
)
PRIME_BYTES = (PRIME.bit_length() + 7) // 8

INTROSPECTION = """
<node>
  <interface name="org.gnome.keyring.internal.Prompter">
    <method name="BeginPrompting"><arg name="callback" type="o" direction="in"/></method>
    <method name="PerformPrompt">
      <arg name="callback" type="o" direction="in"/>
      <arg name="type" type="s" direction="in"/>
      <arg name="properties" type="a{sv}" direction="in"/>
      <arg name="exchange" type="s" direction="in"/>
    </method>
    <method name="StopPrompting"><arg name="callback" type="o" direction="in"/></method>
  </interface>
</node>
"""


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def unescape(text):
    return text.encode().decode("unicode_escape")


def to_bytes(number):
    return number.to_bytes(max(1, (number.bit_length() + 7) // 8), "big")


def parse_exchange(text):
    fields = {}
    for line in text.splitlines():
        if "=" in line and not line.startswith("["):
            key, value = line.split("=", 1)
            fields[key.strip()] = value.strip()
    return fields


class Exchange:
    """Our side of one prompt's secret exchange."""

    def __init__(self):
        self.private = secrets.randbelow(PRIME - 2) + 1
        self.public = pow(2, self.private, PRIME)
        self.key = None

    def begin(self):
        return "[%s]\npublic=%s\n" % (PROTOCOL, base64.b64encode(to_bytes(self.public)).decode())

    def receive(self, text):
        peer = int.from_bytes(base64.b64decode(parse_exchange(text)["public"]), "big")
        shared = pow(peer, self.private, PRIME).to_bytes(PRIME_BYTES, "big")
        self.key = HKDF(algorithm=hashes.SHA256(), length=16, salt=None, info=None).derive(shared)

    def send(self, secret):
        text = self.begin()
        if secret is not None:
            iv = os.urandom(16)
            padder = padding.PKCS7(128).padder()
            padded = padder.update(secret.encode()) + padder.finalize()
            encryptor = Cipher(algorithms.AES(self.key), modes.CBC(iv)).encryptor()
            sealed = encryptor.update(padded) + encryptor.finalize()
            text += "secret=%s\niv=%s\n" % (
                base64.b64encode(sealed).decode(),
                base64.b64encode(iv).decode(),
            )
        return text


class Prompter:
    def __init__(self, mode, password):
        self.mode = mode
        self.password = password
        self.connection = None
        self.exchanges = {}  # (caller, callback path) -> Exchange
        self.unanswered = {}  # (caller, callback path) -> type of the prompt on screen
        self.prompts = 0
        self.stop_daemon = None  # "prompt" or "answered": when to stop the daemon, once

    def stop(self, caller, when):
        if self.stop_daemon != when:
            return
        self.stop_daemon = None
        (pid,) = self.connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", GLib.Variant("(s)", (caller,)), None,
            Gio.DBusCallFlags.NONE, -1, None).unpack()
        os.kill(pid, signal.SIGSTOP)
        say("daemon stopped %d" % pid)

    def ready(self, caller, path, reply, secret=None):
        exchange = self.exchanges[(caller, path)]
        text = exchange.send(secret) if exchange.key else exchange.begin()
        self.connection.call(
            caller, path, CALLBACK_INTERFACE, "PromptReady",
            GLib.Variant("(sa{sv}s)", (reply, {}, text)), None,
            Gio.DBusCallFlags.NO_AUTO_START, -1, None, None, None)

    def done(self, caller, path):
        self.connection.call(
            caller, path, CALLBACK_INTERFACE, "PromptDone", GLib.Variant("()", ()), None,
            Gio.DBusCallFlags.NO_AUTO_START, -1, None, None, None)

    def meet(self, caller, path, kind):
        if self.mode == "silent":
            self.unanswered[(caller, path)] = kind
            return
        self.unanswered.pop((caller, path), None)
        # A password the daemon does not take is asked for again: give up after a few.
        if self.mode == "dismiss" or self.prompts > 3:
            self.ready(caller, path, "no")
        elif kind == "password":
            # The answer then waits in the stopped daemon, which has not acted on it.
            self.stop(caller, "answered")
            self.ready(caller, path, "yes", self.password)
        else:
            self.ready(caller, path, "yes")

    def on_call(self, connection, sender, object_path, interface, method, parameters, invocation):
        if method == "BeginPrompting":
            (path,) = parameters.unpack()
            self.exchanges[(sender, path)] = Exchange()
            invocation.return_value(None)
            self.ready(sender, path, "")
        elif method == "PerformPrompt":
            path, kind, _properties, text = parameters.unpack()
            exchange = self.exchanges.get((sender, path))
            if exchange is None:
                invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "not prompting")
                return
            exchange.receive(text)
            invocation.return_value(None)
            self.prompts += 1
            say("prompt " + kind)
            if self.stop_daemon == "prompt":
                self.unanswered[(sender, path)] = kind
                self.stop(sender, "prompt")
                return
            self.meet(sender, path, kind)
        elif method == "StopPrompting":
            (path,) = parameters.unpack()
            invocation.return_value(None)
            self.exchanges.pop((sender, path), None)
            self.unanswered.pop((sender, path), None)
            say("stopped")
            self.done(sender, path)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("answer", "dismiss", "silent"):
        sys.stderr.write(__doc__)
        return 2
    arguments = sys.argv[1:]
    stop_daemon = None
    if "--stop-daemon" in arguments:
        at = arguments.index("--stop-daemon")
        stop_daemon = arguments[at + 1]
        del arguments[at:at + 2]
    mode = arguments[0]
    password = unescape(arguments[1]) if mode == "answer" else None
    prompter = Prompter(mode, password)
    prompter.stop_daemon = stop_daemon
    loop = GLib.MainLoop()
    prompter.connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    prompter.connection.register_object(PATH, node.interfaces[0], prompter.on_call, None, None)

    def acquired(_connection, _name):
        say("ready")

    def lost(_connection, _name):
        sys.stderr.write("could not own %s\n" % NAME)
        loop.quit()

    def command(channel, _condition):
        line = channel.readline()
        if not line:
            return False
        words = line.rstrip("\n").split(" ", 1)
        if words[0] in ("answer", "dismiss", "silent"):
            prompter.mode = words[0]
            prompter.password = unescape(words[1]) if len(words) > 1 else None
            prompter.prompts = 0
            say("mode " + words[0])
            for (caller, path), kind in list(prompter.unanswered.items()):
                prompter.meet(caller, path, kind)
        return True

    stdin = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(stdin, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      command)

    Gio.bus_own_name_on_connection(
        prompter.connection, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
