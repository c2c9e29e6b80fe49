"""Loads Kaltro's Python extension as a file manager's binding does, with a
stand-in for the binding's module (the same class and method names, and
MenuItem's own keywords), offers it a selection and clicks "Kaltro...".

    extension_stand_in.py EXTENSION BINDING LIST
    extension_stand_in.py EXTENSION BINDING --background FOLDER

LIST holds the selected paths, each ended by a NUL byte, in the file
manager's order. Exits once kaltro has ended and been waited for.

Like the file managers, this runs GLib's main loop while holding Python's
lock, so that nothing the extension leaves to a Python thread gets done.
GLib and GObject are the real ones (Debian's python3-gi).
"""
import ctypes
import faulthandler
import importlib.util
import os
import sys
import types

import gi.repository

extension_path, binding = sys.argv[1], sys.argv[2]

# What each binding's MenuItem takes, and how it calls the provider.
TIP = {"Nautilus": "tip", "Nemo": "tip", "Caja": "tip", "Thunarx": "tooltip"}[binding]
WINDOW = object()


class MenuProvider:
    pass


class Location:
    def __init__(self, path):
        self._path = path

    def get_path(self):
        return self._path


class FileInfo:
    def __init__(self, path):
        self._location = Location(path)

    def get_location(self):
        return self._location


class MenuItem:
    def __init__(self, **properties):
        unknown = set(properties) - {"name", "label", TIP, "icon"}
        if unknown:
            raise TypeError("%s.MenuItem has no property %s" % (binding, ", ".join(sorted(unknown))))
        self.properties = properties
        self.handlers = []

    def connect(self, signal, callback, *data):
        if signal != "activate":
            raise TypeError("unknown signal " + signal)
        self.handlers.append((callback, data))

    def activate(self):
        for callback, data in self.handlers:
            callback(self, *data)


module = types.ModuleType("gi.repository." + binding)
module.MenuProvider = MenuProvider
module.MenuItem = MenuItem
module.FileInfo = FileInfo
# The binding imports its module before it loads any extension.
setattr(gi.repository, binding, module)
sys.modules["gi.repository." + binding] = module

spec = importlib.util.spec_from_file_location("kaltro", extension_path)
extension = importlib.util.module_from_spec(spec)
spec.loader.exec_module(extension)
providers = [value for value in vars(extension).values()
             if isinstance(value, type) and issubclass(value, MenuProvider) and value is not MenuProvider]
assert len(providers) == 1, providers
provider = providers[0]()

if sys.argv[3] == "--background":
    folder = FileInfo(sys.argv[4])
    if binding == "Nautilus":
        items = provider.get_background_items(folder)
    elif binding == "Thunarx":
        items = provider.get_folder_menu_items(WINDOW, folder)
    else:
        items = provider.get_background_items(WINDOW, folder)
else:
    with open(sys.argv[3], "rb") as listing:
        files = [FileInfo(os.fsdecode(path)) for path in listing.read().split(b"\0")[:-1]]
    if binding == "Nautilus":
        items = provider.get_file_items(files)
    elif binding == "Thunarx":
        items = provider.get_file_menu_items(WINDOW, files)
    else:
        items = provider.get_file_items(WINDOW, files)

items = list(items)
assert len(items) == 1, items
assert items[0].properties["label"] == "Kaltro...", items[0].properties
items[0].activate()

# A hang is a failure, told with the stack.
faulthandler.dump_traceback_later(120, exit=True)
# Called through PyDLL, GLib's loop runs with Python's lock held.
glib = ctypes.PyDLL("libglib-2.0.so.0")
glib.g_main_context_iteration.argtypes = [ctypes.c_void_p, ctypes.c_int]


def waiting_for_kaltro():
    try:
        # Leaves the child to the extension, which must wait for it.
        os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        return True
    except ChildProcessError:
        return False


while waiting_for_kaltro():
    glib.g_main_context_iteration(None, 1)
