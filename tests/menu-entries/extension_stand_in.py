"""Loads Kaltro's Python extension as a file manager's binding does, with a
stand-in for the binding's module (the same class and method names, and
MenuItem's own keywords), offers it a selection and clicks "Kaltro...".

    extension_stand_in.py EXTENSION BINDING LIST
    extension_stand_in.py EXTENSION BINDING --background FOLDER

LIST holds the selected paths, each ended by a NUL byte, in the file
manager's order. Exits once the extension has handed them all over.
"""
import importlib.util
import os
import sys
import threading
import types

extension_path, binding = sys.argv[1], sys.argv[2]

# What each binding's MenuItem takes, and how it calls the provider.
TIP = {"Nautilus": "tip", "Nemo": "tip", "Caja": "tip", "Thunarx": "tooltip"}[binding]
WINDOW = object()


class GObject:
    pass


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


gi = types.ModuleType("gi")
repository = types.ModuleType("gi.repository")
gi.repository = repository
gobject = types.ModuleType("gi.repository.GObject")
gobject.GObject = GObject
module = types.ModuleType("gi.repository." + binding)
module.MenuProvider = MenuProvider
module.MenuItem = MenuItem
module.FileInfo = FileInfo
repository.GObject = gobject
setattr(repository, binding, module)
# The binding imports its module before it loads any extension.
sys.modules.update({"gi": gi, "gi.repository": repository, "gi.repository.GObject": gobject,
                    "gi.repository." + binding: module})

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
for thread in threading.enumerate():
    if thread is not threading.current_thread():
        thread.join(120)
        assert not thread.is_alive(), "the selection was not all handed over"
