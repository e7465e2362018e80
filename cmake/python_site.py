"""Prints the directory, relative to the prefix given, where this interpreter looks for the
pure-Python modules of an installation into that prefix."""
import os
import sys
import sysconfig

prefix = os.path.normpath(os.path.abspath(sys.argv[1]))
schemes = sysconfig.get_scheme_names()
base = None
if "deb_system" in schemes and prefix == os.path.normpath(sys.base_prefix):
    scheme, base = "deb_system", prefix  # Debian's own /usr: /usr/lib/python3/dist-packages
elif "posix_local" in schemes and prefix == os.path.join(os.path.normpath(sys.base_prefix), "local"):
    scheme, base = "posix_local", os.path.normpath(sys.base_prefix)  # /usr/local/lib/python3.X/dist-packages
else:
    scheme, base = ("nt" if os.name == "nt" else "posix_prefix"), prefix
path = sysconfig.get_path("purelib", scheme, vars={"base": base, "platbase": base})
print(os.path.relpath(path, prefix))
