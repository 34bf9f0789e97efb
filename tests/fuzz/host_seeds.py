#!/usr/bin/python3
"""Seeds of the host's fuzz entries, made from the tests' fixtures.

  host_seeds.py     rewrites tests/fuzz/seeds/host_{pictures,libpart,project,resources}/

host_project/drawing.json (saved by the runner playing examples/drawing.json) and
host_project/fixture.json (the project-file test's fixture: a mesh with level
lines and user data, an object with parameters, a solid link, module data, a
section) are kept as they are; every other project seed is made from them here,
among them the reproducers of faults the readers once had. Pictures come from
the bitmap tests' fixture script, library parts from resources/library, resources
from resources/.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SEEDS = os.path.join(HERE, "seeds")

# Byte offsets of the name fields in the records the project file holds as hex.
PARAM_NAME_AT = 8       # API_AddParType: typeID, typeMod, then name
ATTRIBUTE_NAME_AT = 12  # API_Attr_Head: typeID, index, filler, flags, then name
BROKEN_NAME = b"Pen \xe3\x00"  # a two-byte character cut after its first byte


def fresh(name):
    path = os.path.join(SEEDS, name)
    os.makedirs(path, exist_ok=True)
    return path


def patch_hex(text, at, data):
    return text[:2 * at] + data.hex() + text[2 * (at + len(data)):]


def write_json(path, j, compact=False):
    with open(path, "w", encoding="utf-8") as f:
        if compact:
            json.dump(j, f, ensure_ascii=False, separators=(",", ":"))
        else:
            json.dump(j, f, indent=1, ensure_ascii=False)


def first(j, type_):
    return next(e for e in j["elements"] if e["type"] == type_)


def projects():
    out = fresh("host_project")
    base = json.load(open(os.path.join(out, "fixture.json"), encoding="utf-8"))
    for name in os.listdir(out):
        if name not in ("drawing.json", "fixture.json"):
            os.remove(os.path.join(out, name))

    # The smallest project that opens: only the first layer among the attributes.
    small = json.loads(json.dumps(base))
    small["attributes"] = [a for a in small["attributes"] if a["type"] == 2 and a["index"] == 1]
    write_json(os.path.join(out, "small.json"), small)

    j = json.loads(json.dumps(small))
    rec = first(j, "object")["memo"]["params"][0]
    rec["record"] = patch_hex(rec["record"], PARAM_NAME_AT, BROKEN_NAME)
    write_json(os.path.join(out, "parameter_name_not_utf8.json"), j)

    j = json.loads(json.dumps(small))
    a = j["attributes"][0]
    a["record"] = patch_hex(a["record"], ATTRIBUTE_NAME_AT, BROKEN_NAME)
    write_json(os.path.join(out, "attribute_name_not_utf8.json"), j)

    # Two level lines over four points, and a third end past them.
    j = json.loads(json.dumps(small))
    mesh = first(j, "mesh")
    mesh["part"]["levelLines.nCoords"] = 4
    mesh["part"]["levelLines.nSubLines"] = 2
    mesh["memo"]["meshLevelCoords"] = [[2, 2, 5, 0], [3, 4, 6, 1], [5, 5, 4, 2], [7, 7, 2.5, 3]]
    mesh["memo"]["meshLevelEnds"] = [3, 4, 40]
    write_json(os.path.join(out, "level_ends_past_points.json"), j)

    # Two hotspots whose distance is no finite number.
    j = json.loads(json.dumps(small))
    spot = first(j, "hotspot")
    low = json.loads(json.dumps(spot))
    spot["part"]["pos"] = [0, 1.7e308]
    low["part"]["pos"] = [0, -1.7e308]
    low["guid"] = "4B565048-4F53-5431-0000-00000000F00D"
    j["elements"].append(low)
    write_json(os.path.join(out, "hotspots_beyond_any_drawing.json"), j)

    # GUIDs that name two things: a solid link with one element at both ends, a view
    # under an element's GUID.
    j = json.loads(json.dumps(small))
    j["links"][0]["operator"] = j["links"][0]["target"]
    write_json(os.path.join(out, "link_to_itself.json"), j)
    j = json.loads(json.dumps(small))
    j["windows"][2]["unId"] = first(j, "mesh")["guid"]
    write_json(os.path.join(out, "window_under_an_element_guid.json"), j)


def pictures():
    out = fresh("host_pictures")
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(ROOT, "tests", "framework", "bitmap", "bmp_fixtures.py")
        for mode in ("make", "png"):
            subprocess.run(["/usr/bin/python3", script, mode, tmp], check=True)
        for name in sorted(os.listdir(tmp)):
            if name.endswith((".bmp", ".png")):
                shutil.copy(os.path.join(tmp, name), out)
        # The host's own format behind its MIME type, as the converter reads it.
        png = open(os.path.join(tmp, "sample.png"), "rb").read()
        open(os.path.join(out, "sample_mime.bin"), "wb").write(b"image/png\x00" + png)


def parts():
    out = fresh("host_libpart")
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    lib = os.path.join(ROOT, "resources", "library")
    for folder, _, files in sorted(os.walk(lib)):
        for name in sorted(files):
            if name.endswith(".gsm"):
                shutil.copy(os.path.join(folder, name), out)
    # Arrays of both kinds, details, a binary section and a hexadecimal code.
    pard = ('{"a":2.5,"b":-1,"details":{"autoHotspots":true,"fixedSize":false},"params":[\n'
            '{"name":"XYZ","type":"RealNum","rows":2,"cols":2,"values":[1,2,3,4]},\n'
            '{"name":"T","type":"CString","rows":1,"cols":2,"values":["a","\u00e4\u65e5"]},\n'
            '{"name":"n","type":"Integer","flags":128,"value":3}\n]}').encode()
    binary = bytes(range(256)) + b"\nend\n"
    body = (b"KVLP 1\nname Pine \xc3\xa4\n"
            b"unid {11111111-2222-3333-4444-555555555555}-{66666666-7777-8888-9999-AAAAAAAAAAAA}\n"
            b"type 4\nplaceable 1\nauxiliary 0\nowner KVPL\nversion -3\n")
    body += b"section PARD 0 0 0 %d\n" % len(pard) + pard + b"\n"
    body += b"section 0x01020304 -5 0 4294967295 %d\n" % len(binary) + binary + b"\n"
    body += b"end\n"
    open(os.path.join(out, "arrays_and_binary.gsm"), "wb").write(body)


def resources():
    out = fresh("host_resources")
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    res = os.path.join(ROOT, "resources")
    # One seed per resource file, wrapped as the build embeds it.
    for sub in ("dialogs", "strings"):
        for name in sorted(os.listdir(os.path.join(res, sub))):
            if name.endswith(".json"):
                content = json.load(open(os.path.join(res, sub, name), encoding="utf-8"))
                write_json(os.path.join(out, sub + "_" + name), [{"file": sub + "/" + name, "content": content}],
                           compact=True)
    for name, text in (("file_null.json", '[{"file":null,"content":[]}]'),
                       ("file_not_an_object.json", "[1]"),
                       ("file_without_content.json", '[{"file":"x"}]')):
        open(os.path.join(out, name), "w").write(text)


if __name__ == "__main__":
    if len(sys.argv) != 1:
        raise SystemExit(__doc__)
    projects()
    pictures()
    parts()
    resources()
