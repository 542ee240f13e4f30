#!/usr/bin/env python3
"""Every test that draws on a display holds the display lock, so such tests run one at a time.

    display_lock_test.py <build folder>

A test draws on a display when its name says it runs under Xvfb or Wayland; the end-to-end and
page tests draw as well.
"""
import json
import subprocess
import sys

DRAWING_SUFFIXES = ("_under_xvfb", "_under_wayland")
ALSO_DRAWING = {"end_to_end_in_namespaces", "page_tests"}

listing = subprocess.run(
    ["ctest", "--test-dir", sys.argv[1], "--show-only=json-v1"],
    check=True, capture_output=True, text=True, timeout=120,
).stdout
unlocked = []
for test in json.loads(listing)["tests"]:
    name = test["name"]
    if not (name.endswith(DRAWING_SUFFIXES) or name in ALSO_DRAWING):
        continue
    locks = next((p["value"] for p in test.get("properties", []) if p["name"] == "RESOURCE_LOCK"), [])
    if "kg_display" not in locks:
        unlocked.append(name)
if unlocked:
    sys.exit("without the kg_display lock: " + ", ".join(unlocked))
print("every drawing test holds the kg_display lock")
