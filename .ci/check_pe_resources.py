#!/usr/bin/env python3
"""Checks what Explorer shows of quorvelt.exe (Debian's python3-pefile):

    check_pe_resources.py QUORVELT.EXE

its version resource (a StringFileInfo table whose language and code page
the Translation names, with the product, the version, the copyright and the
licence of the project), its icon, which is the one that
packaging/windows/make_icon.py draws, in every size from the list's 16x16
to the 256x256 PNG of large views and high-DPI screens, and the
application manifest that Windows reads when it starts the program."""
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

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


def resources(kind):
    """The resources of one type: {id: bytes}."""
    found = {}
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == kind:
            for item in entry.directory.entries:
                data = item.directory.entries[0].data.struct
                found[item.id] = pe.get_data(data.OffsetToData, data.Size)
    return found


icons = resources(pefile.RESOURCE_TYPE["RT_ICON"])
groups = resources(pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
if len(groups) != 1:
    failures.append(f"{len(groups)} icon groups, not one")
else:
    # The group's directory: a width and height of 0 stand for 256.
    group = next(iter(groups.values()))
    count = struct.unpack_from("<H", group, 4)[0]
    listed = {}
    for k in range(count):
        width, height, _, _, _, bits, size, number = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * k)
        listed[width or 256] = number
        if (width, bits) != (height, 32) or len(icons.get(number, b"")) != size:
            failures.append(f"the group's entry {k} does not describe its image")
    if sorted(listed) != sorted(make_icon.SIZES):
        failures.append(f"the icon's sizes are {sorted(listed)}, not {list(make_icon.SIZES)}")
    for n, number in listed.items():
        data = icons.get(number, b"")
        if (n >= make_icon.PNG_FROM) != data.startswith(b"\x89PNG"):
            failures.append(f"the {n}x{n} image is {'not ' * (n >= make_icon.PNG_FROM)}a PNG")
        if n in make_icon.SIZES and make_icon.pixels_of(data) != make_icon.pixels_of(
                make_icon.image(n)):
            failures.append(f"the {n}x{n} image is not the one that make_icon.py draws")


def ico_images(data):
    """The images of an .ico file: {size: bytes}."""
    count = struct.unpack_from("<H", data, 4)[0]
    images = {}
    for k in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * k)
        images[width or 256] = make_icon.pixels_of(data[offset:offset + size])
    return images


if ico_images((ROOT / "packaging/windows/quorvelt.ico").read_bytes()) != ico_images(
        make_icon.icon()):
    failures.append("packaging/windows/quorvelt.ico is not what make_icon.py draws")

# The manifest, resource 1 of RT_MANIFEST: the program's own identity, the
# rights of whoever starts it, the systems it is written for, and nothing
# that changes the bytes it reads and writes.
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
manifests = resources(pefile.RESOURCE_TYPE["RT_MANIFEST"])
if list(manifests) != [1]:
    failures.append(f"manifests {sorted(manifests)}, not the one of id 1")
else:
    try:
        assembly = ElementTree.fromstring(manifests[1])
    except ElementTree.ParseError as error:
        assembly = None
        failures.append(f"the manifest is no XML: {error}")
    if assembly is not None:
        if assembly.tag != ASM_V1 + "assembly" or assembly.get("manifestVersion") != "1.0":
            failures.append("the manifest is no assembly of manifestVersion 1.0")
        identity = assembly.find(ASM_V1 + "assemblyIdentity")
        wanted = {"type": "win32", "name": "quorvelt", "version": version + ".0",
                  "processorArchitecture": "amd64"}
        if identity is None or {k: identity.get(k) for k in wanted} != wanted:
            failures.append(f"the manifest's identity is not {wanted}")
        levels = [e.attrib for e in assembly.iter(ASM_V3 + "requestedExecutionLevel")]
        if levels != [{"level": "asInvoker", "uiAccess": "false"}]:
            failures.append(f"the requested execution level is {levels}, not asInvoker")
        systems = [e.get("Id") for e in assembly.iter(COMPAT + "supportedOS")]
        if WINDOWS_10 not in systems:
            failures.append("the manifest does not name Windows 10 and 11 as supported")
        # UTF-8 as the process's code page would change how the command line
        # and every narrow text are read.
        for element in assembly.iter():
            if element.tag.endswith("}activeCodePage"):
                failures.append("the manifest sets activeCodePage")
for text in failures:
    print("check_pe_resources:", text, file=sys.stderr)
if failures:
    sys.exit(1)
print(f"check_pe_resources: quorvelt.exe {version} has its version resource "
      f"({', '.join(sorted(translations))}), its icon ({len(icons)} images: "
      f"{', '.join(f'{n}x{n}' for n in make_icon.SIZES)}) and its manifest")
