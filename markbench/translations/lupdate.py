#!/usr/bin/env python3
"""Keeps markbench's translation files in step with its sources.

  lupdate.py update LUPDATE SOURCE_DIR FOLDERS TS...
      brings every .ts file up to date: texts new in the sources are added
      as unfinished, texts no longer there are dropped.
  lupdate.py check LUPDATE SOURCE_DIR FOLDERS WORK TS...
      does the same to copies in WORK and fails when a text of the sources
      has no finished translation in a .ts file, when a translation's
      placeholders (%1, %2, ...) differ from its source's, or when a source
      line holds a text that is not ASCII outside a translation call.

FOLDERS: the folders below SOURCE_DIR whose texts are translated, separated
by commas.
"""
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# No locations: the files stay the same when code moves, and merge easily.
LUPDATE_OPTIONS = ["-locations", "none", "-no-obsolete", "-source-language", "zh_TW", "-extensions", "cpp,h"]
# Calls through which a text reaches lupdate.
TRANSLATION_CALL = re.compile(r"\btr\(|\btranslate\(|QT_TRANSLATE_NOOP|QT_TR_NOOP")
STRING_LITERAL = re.compile(r'"(?:[^"\\]|\\.)*"')
PLACEHOLDER = re.compile(r"%L?([1-9][0-9]?)")


def run_lupdate(lupdate, source_dir, folders, ts_files):
    command = [lupdate, *LUPDATE_OPTIONS, *folders, "-ts", *ts_files]
    done = subprocess.run(command, cwd=source_dir, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"lupdate failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout + done.stderr


def untranslated(ts_file):
    """The source texts of the file whose translation is unfinished or empty."""
    missing = []
    for context in ElementTree.parse(ts_file).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") == "unfinished" or not (translation.text or "").strip():
                missing.append(f"{name}: {message.findtext('source')!r}")
    return missing


def placeholder_mismatches(ts_file):
    """Finished translations that leave out a placeholder of their source or
    add one: arg() would then drop a part or leave "%2" in the text."""
    found = []
    for context in ElementTree.parse(ts_file).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            if translation is None or translation.get("type") == "unfinished":
                continue
            if set(PLACEHOLDER.findall(translation.text or "")) != set(PLACEHOLDER.findall(source)):
                found.append(f"{name}: {source!r} -> {translation.text!r}")
    return found


def unwrapped_texts(source_dir, folders):
    """Lines with a non-ASCII string literal and no translation call."""
    found = []
    for folder in folders:
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            for file in sorted(files):
                if not file.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, file)
                with open(path, encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        code = line.split("//", 1)[0] if not line.lstrip().startswith("//") else ""
                        if any(not literal.isascii() for literal in STRING_LITERAL.findall(code)) \
                                and not TRANSLATION_CALL.search(code):
                            found.append(f"{os.path.relpath(path, source_dir)}:{number}: {line.strip()}")
    return found


def main(arguments):
    if len(arguments) >= 4 and arguments[0] == "update":
        _, lupdate, source_dir, folders, *ts_files = arguments
        print(run_lupdate(lupdate, source_dir, folders.split(","), ts_files), end="")
        return 0
    if len(arguments) >= 5 and arguments[0] == "check":
        _, lupdate, source_dir, folders, work, *ts_files = arguments
        folders = folders.split(",")
        os.makedirs(work, exist_ok=True)
        copies = [shutil.copyfile(ts, os.path.join(work, os.path.basename(ts))) for ts in ts_files]
        run_lupdate(lupdate, source_dir, folders, copies)
        failed = False
        for ts, copy in zip(ts_files, copies):
            missing = untranslated(copy)
            if missing:
                failed = True
                print(f"{ts}: {len(missing)} text(s) without a finished translation:")
                print("\n".join("  " + text for text in missing))
            mismatched = placeholder_mismatches(copy)
            if mismatched:
                failed = True
                print(f"{ts}: {len(mismatched)} translation(s) whose placeholders differ from the source's:")
                print("\n".join("  " + text for text in mismatched))
        unwrapped = unwrapped_texts(source_dir, folders)
        if unwrapped:
            failed = True
            print("texts outside tr()/QCoreApplication::translate()/QT_TRANSLATE_NOOP():")
            print("\n".join("  " + line for line in unwrapped))
        if failed:
            print("update the files with: cmake --build <build> --target markbench_lupdate, then translate "
                  "the unfinished entries, keeping their sources' placeholders")
            return 1
        print(f"translations complete: {', '.join(os.path.basename(ts) for ts in ts_files)}")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
