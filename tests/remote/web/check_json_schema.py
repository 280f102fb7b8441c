#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Holds the messages of a JSON conversation against the schema in docs/.

usage: check_json_schema.py SCHEMA SAMPLES_PROGRAM

The program prints "client <json>" and "server <json>" lines. Every client line must be a
clientMessage and every server line a serverMessage of the schema; and every kind of message
the schema lists must occur at least once, so the schema and the program cannot drift apart
unnoticed."""
import json
import subprocess
import sys

import jsonschema


def validator(schema, name):
    return jsonschema.Draft202012Validator({**schema, "$ref": f"#/$defs/{name}"})


def main():
    schema_path, program = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)

    lines = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    faults = []
    seen = {"client": set(), "server": set()}
    for line in lines.splitlines():
        side, _, text = line.partition(" ")
        if side not in seen:
            continue
        message = json.loads(text)
        whole = f"{side}Message"
        errors = list(validator(schema, whole).iter_errors(message))
        if errors:
            faults.append(f"{side} {text}\n  {errors[0].message}")
            continue
        for branch in schema["$defs"][whole]["oneOf"]:
            name = branch["$ref"].rsplit("/", 1)[1]
            if validator(schema, name).is_valid(message):
                seen[side].add(name)

    for side in seen:
        kinds = {b["$ref"].rsplit("/", 1)[1] for b in schema["$defs"][f"{side}Message"]["oneOf"]}
        for missing in sorted(kinds - seen[side]):
            faults.append(f"no {side} message was a {missing}")
    for fault in faults:
        print(fault)
    print(f"{len(lines.splitlines())} messages checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
