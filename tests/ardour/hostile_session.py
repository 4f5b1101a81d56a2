#!/usr/bin/env python3
"""Makes two hostile snapshots of the Ardour check's session, as a session from someone else may
arrive: hostile_vst3 (from vst3state), whose VST3 state ends in a private-data trailer claiming
2^64 - 1 GB, so that the stream's size wraps to 1 GB past its end, behind a chunk header claiming
1 GB; hostile_lv2 (from lv2state), whose LV2 state string starts "-1." instead of its size.
Both saved states are in Mix. Phase with other values, so a restore that took them shows.
Usage: hostile_session.py SESSION_FOLDER   (prints RESULT lines)"""
import base64, os, re, shutil, struct, sys

session = sys.argv[1]
TRAILER = b"JUCEPrivateData"
FRAMING = 8 + 8 + len(TRAILER)


def result(key, *values):
    print("RESULT " + key + " " + " ".join(str(v) for v in values))


def hostile_component(comp):
    """The plug-in's chunk with a 1 GB length, then a trailer whose size wraps the stream's."""
    assert comp.endswith(TRAILER), "the component state ends in JUCE's trailer"
    chunk = bytearray(comp[:-FRAMING])
    chunk[4:8] = struct.pack("<I", 0x40000000)
    return bytes(chunk) + struct.pack("<Q", 0) + struct.pack("<Q", (1 << 64) - 0x40000000) + TRAILER


def hostile_preset(data):
    """Ardour keeps a VST3 state as a preset file: header, chunks, and a list of them."""
    assert data[:4] == b"VST3"
    list_at = struct.unpack("<q", data[40:48])[0]
    assert data[list_at:list_at + 4] == b"List"
    count = struct.unpack("<i", data[list_at + 4:list_at + 8])[0]
    entries = []
    for i in range(count):
        e = list_at + 8 + 20 * i
        cid, offset, size = data[e:e + 4], *struct.unpack("<qq", data[e + 4:e + 20])
        body = data[offset:offset + size]
        entries.append((cid, hostile_component(body) if cid == b"Comp" else body))
    assert any(cid == b"Comp" for cid, _ in entries)
    out = bytearray(data[:40] + b"\0" * 8)
    placed = []
    for cid, body in entries:
        placed.append((cid, len(out), len(body)))
        out += body
    out[40:48] = struct.pack("<q", len(out))
    out += b"List" + struct.pack("<i", len(placed))
    for cid, offset, size in placed:
        out += cid + struct.pack("<qq", offset, size)
    return bytes(out)


def make_vst3():
    text = open(os.path.join(session, "vst3state.ardour")).read()
    found = re.search(r'(type="vst3".*?<chunk>)([^<]*)(</chunk>)', text, re.S)
    assert found, "the VST3's saved state in the session"
    chunk = base64.b64encode(hostile_preset(base64.b64decode(found.group(2)))).decode()
    text = text[:found.start(2)] + chunk + text[found.end(2):]
    open(os.path.join(session, "hostile_vst3.ardour"), "w").write(text)
    result("hostile_made", "vst3", "true")


def make_lv2():
    text = open(os.path.join(session, "lv2state.ardour")).read()
    found = re.search(r'<Processor id="(\d+)"[^>]*type="lv2".*?state-dir="(state\d+)"', text, re.S)
    assert found, "the LV2's state folder in the session"
    folder = os.path.join(session, "plugins", found.group(1))
    # A state folder of its own, so that the other snapshots keep theirs.
    hostile_dir = "state90"
    shutil.rmtree(os.path.join(folder, hostile_dir), ignore_errors=True)
    shutil.copytree(os.path.join(folder, found.group(2)), os.path.join(folder, hostile_dir))
    ttl = os.path.join(folder, hostile_dir, "state.ttl")
    state = open(ttl).read()
    state, n = re.subn(r'(StateString> ")\d+\.', r"\g<1>-1.", state)
    assert n == 1, "the plug-in's state string in state.ttl"
    open(ttl, "w").write(state)
    text = text[:found.start(2)] + hostile_dir + text[found.end(2):]
    open(os.path.join(session, "hostile_lv2.ardour"), "w").write(text)
    result("hostile_made", "lv2", "true")


make_vst3()
make_lv2()
