#!/usr/bin/python3
"""A small Secret Service on the session bus, for the keychain tests: it shows the states that
the keyring daemon of the tests never shows on its own.

    secret-service-stand-in.py STATE    STATE is a JSON object:

    {"prompt": "answer" | "dismiss" | "silent",     how its unlock prompts are met
     "collections": [{"name": "login",             object path .../collection/NAME
                      "alias": "default",          optional
                      "locked": false,
                      "hidden": false,             true: while locked it shows no items at all,
                                                   as a password manager shows a locked database
                      "items": [{"attributes": {...}, "secret": "...",
                                 "empty": false}]}]}  empty: GetSecrets leaves it out of its
                                                   answer, with no error

It speaks the plain session only (libsecret asks for an encrypted one first and falls back).
Writes one line per event to stdout: "ready" once it owns the name, "session ALGORITHM" for
each session asked for, "prompt" when a prompt is shown, "deleted PATH", "created PATH".
A line "state" on stdin is answered with the state as JSON on one line ("state {...}").
"""

import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.secrets"
ROOT = "/org/freedesktop/secrets"

INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg name="algorithm" type="s" direction="in"/>
      <arg name="input" type="v" direction="in"/>
      <arg name="output" type="v" direction="out"/>
      <arg name="result" type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg name="attributes" type="a{ss}" direction="in"/>
      <arg name="unlocked" type="ao" direction="out"/>
      <arg name="locked" type="ao" direction="out"/>
    </method>
    <method name="Unlock">
      <arg name="objects" type="ao" direction="in"/>
      <arg name="unlocked" type="ao" direction="out"/>
      <arg name="prompt" type="o" direction="out"/>
    </method>
    <method name="GetSecrets">
      <arg name="items" type="ao" direction="in"/>
      <arg name="session" type="o" direction="in"/>
      <arg name="secrets" type="a{o(oayays)}" direction="out"/>
    </method>
    <method name="ReadAlias">
      <arg name="name" type="s" direction="in"/>
      <arg name="collection" type="o" direction="out"/>
    </method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="SearchItems">
      <arg name="attributes" type="a{ss}" direction="in"/>
      <arg name="results" type="ao" direction="out"/>
    </method>
    <method name="CreateItem">
      <arg name="properties" type="a{sv}" direction="in"/>
      <arg name="secret" type="(oayays)" direction="in"/>
      <arg name="replace" type="b" direction="in"/>
      <arg name="item" type="o" direction="out"/>
      <arg name="prompt" type="o" direction="out"/>
    </method>
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <method name="Delete">
      <arg name="prompt" type="o" direction="out"/>
    </method>
    <method name="GetSecret">
      <arg name="session" type="o" direction="in"/>
      <arg name="secret" type="(oayays)" direction="out"/>
    </method>
    <property name="Locked" type="b" access="read"/>
    <property name="Attributes" type="a{ss}" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Session">
    <method name="Close"/>
  </interface>
  <interface name="org.freedesktop.Secret.Prompt">
    <method name="Prompt"><arg name="window-id" type="s" direction="in"/></method>
    <method name="Dismiss"/>
    <signal name="Completed">
      <arg name="dismissed" type="b"/>
      <arg name="result" type="v"/>
    </signal>
  </interface>
</node>
"""
NODE = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
INTERFACES = {info.name: info for info in NODE.interfaces}


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class Failure(Exception):
    def __init__(self, name, message):
        super().__init__(message)
        self.name = name


class Service:
    def __init__(self, state):
        self.connection = None
        self.mode = state.get("prompt", "answer")
        self.collections = {}  # path -> collection dict
        self.items = {}  # path -> item dict (with "collection")
        self.sessions = set()
        self.prompts = {}  # path -> objects to unlock
        self.registered = {}  # path -> registration id
        self.counter = 0
        self.now = int(time.time())
        for collection in state.get("collections", []):
            path = "%s/collection/%s" % (ROOT, collection["name"])
            self.collections[path] = {
                "alias": collection.get("alias"),
                "locked": collection.get("locked", False),
                "hidden": collection.get("hidden", False),
                "label": collection["name"],
            }
            for item in collection.get("items", []):
                self.add_item(path, item["attributes"], item["secret"], item.get("empty", False))

    def next_path(self, under):
        self.counter += 1
        return "%s/%d" % (under, self.counter)

    def add_item(self, collection, attributes, secret, empty=False):
        path = self.next_path(collection)
        self.now += 1
        self.items[path] = {
            "collection": collection,
            "attributes": dict(attributes),
            "secret": secret.encode() if isinstance(secret, str) else bytes(secret),
            "empty": empty,
            "label": attributes.get("server", ""),
            "modified": self.now,
        }
        if self.connection:
            self.register(path, "org.freedesktop.Secret.Item")
        return path

    def register(self, path, interface):
        self.registered[path] = self.connection.register_object(
            path, INTERFACES[interface], self.on_call, self.on_property, None)

    def start(self, connection):
        self.connection = connection
        self.register(ROOT, "org.freedesktop.Secret.Service")
        for path in self.collections:
            self.register(path, "org.freedesktop.Secret.Collection")
        for path in self.items:
            self.register(path, "org.freedesktop.Secret.Item")

    # ----- the state -----

    def visible(self, item):
        collection = self.collections[item["collection"]]
        return not (collection["locked"] and collection["hidden"])

    def locked(self, path):
        if path in self.collections:
            return self.collections[path]["locked"]
        return self.collections[self.items[path]["collection"]]["locked"]

    def collection_items(self, path):
        return [p for p, item in self.items.items()
                if item["collection"] == path and self.visible(item)]

    def search(self, attributes, collection=None):
        unlocked, locked = [], []
        for path, item in self.items.items():
            if collection and item["collection"] != collection:
                continue
            if not self.visible(item):
                continue
            if all(item["attributes"].get(k) == v for k, v in attributes.items()):
                (locked if self.locked(path) else unlocked).append(path)
        return unlocked, locked

    def state(self):
        return {
            "collections": {p: {"locked": c["locked"]} for p, c in self.collections.items()},
            "items": {p: {"collection": i["collection"], "attributes": i["attributes"],
                          "secret": i["secret"].decode(errors="replace")}
                      for p, i in self.items.items()},
        }

    # ----- prompts -----

    def new_prompt(self, objects):
        path = self.next_path(ROOT + "/prompt")
        self.prompts[path] = objects
        self.register(path, "org.freedesktop.Secret.Prompt")
        return path

    def complete(self, path):
        objects = self.prompts.pop(path, None)
        if objects is None:
            return
        if self.mode == "dismiss":
            result, dismissed = [], True
        else:
            for o in objects:
                target = o if o in self.collections else self.items[o]["collection"]
                self.collections[target]["locked"] = False
            result, dismissed = objects, False
        self.connection.emit_signal(
            None, path, "org.freedesktop.Secret.Prompt", "Completed",
            GLib.Variant("(bv)", (dismissed, GLib.Variant("ao", result))))

    # ----- D-Bus -----

    def on_property(self, _connection, _sender, path, interface, name):
        if interface == "org.freedesktop.Secret.Service":
            return GLib.Variant("ao", list(self.collections))
        if interface == "org.freedesktop.Secret.Collection":
            collection = self.collections[path]
            values = {
                "Items": GLib.Variant("ao", self.collection_items(path)),
                "Label": GLib.Variant("s", collection["label"]),
                "Locked": GLib.Variant("b", collection["locked"]),
                "Created": GLib.Variant("t", 0),
                "Modified": GLib.Variant("t", 0),
            }
            return values[name]
        item = self.items[path]
        values = {
            "Locked": GLib.Variant("b", self.locked(path)),
            "Attributes": GLib.Variant("a{ss}", item["attributes"]),
            "Label": GLib.Variant("s", item["label"]),
            "Created": GLib.Variant("t", item["modified"]),
            "Modified": GLib.Variant("t", item["modified"]),
        }
        return values[name]

    def on_call(self, _connection, _sender, path, interface, method, parameters, invocation):
        try:
            result = getattr(self, "call_" + method)(path, *parameters.unpack())
        except Failure as failure:
            invocation.return_dbus_error(failure.name, str(failure))
            return
        out = INTERFACES[interface].lookup_method(method).out_args
        signature = "(" + "".join(arg.signature for arg in out) + ")"
        invocation.return_value(GLib.Variant(signature, result) if out else None)

    def call_OpenSession(self, _path, algorithm, _input):
        say("session " + algorithm)
        if algorithm != "plain":
            raise Failure("org.freedesktop.DBus.Error.NotSupported", "plain sessions only")
        session = self.next_path(ROOT + "/session")
        self.sessions.add(session)
        self.register(session, "org.freedesktop.Secret.Session")
        return (GLib.Variant("s", ""), session)

    def call_Close(self, path):
        self.sessions.discard(path)
        return ()

    def call_SearchItems(self, path, attributes):
        if path == ROOT:
            return self.search(attributes)
        unlocked, locked = self.search(attributes, path)
        return (unlocked + locked,)

    def call_ReadAlias(self, _path, name):
        for path, collection in self.collections.items():
            if collection["alias"] == name:
                return (path,)
        return ("/",)

    def call_Unlock(self, _path, objects):
        done = [o for o in objects if not self.locked(o)]
        waiting = [o for o in objects if self.locked(o)]
        if not waiting:
            return (done, "/")
        return (done, self.new_prompt(waiting))

    def call_Prompt(self, path, _window):
        say("prompt")
        if self.mode != "silent":
            GLib.idle_add(lambda: self.complete(path) and False)
        return ()

    def call_Dismiss(self, path):
        self.prompts.pop(path, None)
        return ()

    def secret(self, path, session):
        return (session, b"", self.items[path]["secret"], "text/plain")

    def call_GetSecrets(self, _path, items, session):
        if session not in self.sessions:
            raise Failure("org.freedesktop.Secret.Error.NoSession", "no such session")
        answer = {}
        for path in items:
            item = self.items.get(path)
            if item and not item["empty"] and not self.locked(path):
                answer[path] = self.secret(path, session)
        return (answer,)

    def call_GetSecret(self, path, session):
        if self.locked(path):
            raise Failure("org.freedesktop.Secret.Error.IsLocked", "locked")
        return (self.secret(path, session),)

    def call_CreateItem(self, path, properties, secret, replace):
        if self.locked(path):
            raise Failure("org.freedesktop.Secret.Error.IsLocked", "locked")
        attributes = properties.get("org.freedesktop.Secret.Item.Attributes", {})
        if replace:
            for existing, item in list(self.items.items()):
                if item["collection"] == path and item["attributes"] == attributes:
                    self.delete(existing)
        created = self.add_item(path, attributes, bytes(secret[2]))
        say("created " + created)
        return (created, "/")

    def delete(self, path):
        del self.items[path]
        self.connection.unregister_object(self.registered.pop(path))
        say("deleted " + path)

    def call_Delete(self, path):
        if path not in self.items:
            raise Failure("org.freedesktop.Secret.Error.NoSuchObject", "no such item")
        if self.locked(path):
            raise Failure("org.freedesktop.Secret.Error.IsLocked", "locked")
        self.delete(path)
        return ("/",)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    service = Service(json.loads(sys.argv[1]))
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    service.start(connection)

    def acquired(_connection, _name):
        say("ready")

    def lost(_connection, _name):
        sys.stderr.write("could not own %s\n" % NAME)
        loop.quit()

    def command(channel, _condition):
        line = channel.readline()
        if not line:
            return False
        if line.strip() == "state":
            say("state " + json.dumps(service.state()))
        return True

    stdin = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(stdin, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      command)
    Gio.bus_own_name_on_connection(
        connection, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
