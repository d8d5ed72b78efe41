#!/usr/bin/env python3
"""Checks results files against the JSON Schema of their version.

check_results_schema.py SCHEMA_FOLDER FILE...

Each FILE is checked against SCHEMA_FOLDER/results-vN.schema.json, N being
the file's "version" (1 when it has none). Prints one line for each file
that does not conform, and exits 1 when any does not, 0 when all do, 2 on
bad use.
"""
import json
import sys

from jsonschema import Draft202012Validator


def problems(schema_folder, path):
    try:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
    except (OSError, ValueError) as e:
        return ["not readable as JSON: %s" % e]
    version = document.get("version", 1) if isinstance(document, dict) else 1
    if not isinstance(version, int) or isinstance(version, bool):
        return ['"version" is not a whole number']
    try:
        with open("%s/results-v%d.schema.json" % (schema_folder, version), encoding="utf-8") as f:
            schema = json.load(f)
    except OSError:
        return ["no schema for version %d" % version]
    Draft202012Validator.check_schema(schema)
    found = []
    for error in sorted(Draft202012Validator(schema).iter_errors(document), key=lambda e: list(e.path)):
        where = "".join("[%r]" % p if isinstance(p, int) else ".%s" % p for p in error.absolute_path)
        found.append("%s: %s" % (where or "the document", error.message))
    return found


def main(arguments):
    if len(arguments) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    bad = False
    for path in arguments[1:]:
        for problem in problems(arguments[0], path):
            print("%s: %s" % (path, problem))
            bad = True
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
