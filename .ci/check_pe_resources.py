#!/usr/bin/env python3
"""Checks what Explorer shows of quorvelt.exe (Debian's python3-pefile):

    check_pe_resources.py QUORVELT.EXE

its version resource (a StringFileInfo table whose language and code page
the Translation names, with the product, the version, the copyright and the
licence of the project) and its icon, which is the one that
packaging/windows/make_icon.py draws."""
import pathlib
import re
import sys

import pefile

ROOT = pathlib.Path(__file__).resolve().parent.parent
failures = []

version = re.search(r"project\(quorvelt VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text()).group(1)
copyright_line = next(line for line in (ROOT / "LICENSE").read_text().splitlines()
                      if line.startswith("Copyright"))

pe = pefile.PE(sys.argv[1])
strings = {}
translations = []
for info in pe.FileInfo[0] if hasattr(pe, "FileInfo") else []:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings[table.LangID.decode().upper()] = {
                k.decode(): v.decode() for k, v in table.entries.items()}
    elif info.Key == b"VarFileInfo":
        for var in info.Var:
            if b"Translation" in var.entry:
                language, code_page = var.entry[b"Translation"].split()
                translations.append(f"{int(language, 16):04X}{int(code_page, 16):04X}")

if not strings:
    failures.append("no StringFileInfo")
if not translations:
    failures.append("no Translation in VarFileInfo")
for block in translations:
    if block not in strings:
        failures.append(f"the Translation {block} names no StringFileInfo table")
expected = {
    "ProductName": "quorvelt",
    "ProductVersion": version,
    "FileVersion": version,
    "OriginalFilename": "quorvelt.exe",
    "LegalCopyright": copyright_line,
}
for table in strings.values():
    for key, value in expected.items():
        if table.get(key) != value:
            failures.append(f"{key} is {table.get(key)!r}, not {value!r}")
    if "MIT" not in table.get("Comments", ""):
        failures.append("the licence is not named (Comments)")
fixed = pe.VS_FIXEDFILEINFO[0]
numbers = [int(n) for n in version.split(".")] + [0]
if (fixed.FileVersionMS, fixed.FileVersionLS) != (numbers[0] << 16 | numbers[1],
                                                   numbers[2] << 16 | numbers[3]):
    failures.append("the fixed file version is not the project's")

# The icon: a group and its images, as make_icon.py draws them.
sys.path.insert(0, str(ROOT / "packaging/windows"))
import make_icon  # noqa: E402

icons = {}
groups = 0
for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if entry.id == pefile.RESOURCE_TYPE["RT_GROUP_ICON"]:
        groups += 1
    if entry.id == pefile.RESOURCE_TYPE["RT_ICON"]:
        for item in entry.directory.entries:
            data = item.directory.entries[0].data.struct
            icons[item.id] = pe.get_data(data.OffsetToData, data.Size)
if groups != 1:
    failures.append(f"{groups} icon groups, not one")
drawn = sorted(make_icon.image(n) for n in (16, 32))
if sorted(icons.values()) != drawn:
    failures.append("the icon's images are not those that make_icon.py draws")
if (ROOT / "packaging/windows/quorvelt.ico").read_bytes() != make_icon.icon():
    failures.append("packaging/windows/quorvelt.ico is not what make_icon.py draws")

for text in failures:
    print("check_pe_resources:", text, file=sys.stderr)
if failures:
    sys.exit(1)
print(f"check_pe_resources: quorvelt.exe {version} has its version resource "
      f"({', '.join(sorted(translations))}) and its icon ({len(icons)} images)")
