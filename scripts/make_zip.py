#!/usr/bin/env python3
"""Writes a ZIP archive whose bytes depend only on the files put in it.

    make_zip.py ARCHIVE FOLDER_IN_ARCHIVE FILE...

Each FILE goes into FOLDER_IN_ARCHIVE/ under its own base name. Entries are
sorted by name; every entry carries the time of SOURCE_DATE_EPOCH (UTC,
no earlier than 1980, the first time a ZIP entry can hold), the mode 0644
and no extra fields. CPack's ZIP generator takes the times from
SOURCE_DATE_EPOCH as well, but lists the entries in the order the file
system returns them, which differs between file systems; so the release
ZIP is written here.
"""
import os
import sys
import time
import zipfile

ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC
UNIX = 3
REGULAR_FILE_0644 = 0o100644


def entry_time():
    if "SOURCE_DATE_EPOCH" not in os.environ:
        sys.exit("make_zip.py: set SOURCE_DATE_EPOCH, the time every entry carries")
    seconds = max(int(os.environ["SOURCE_DATE_EPOCH"]), ZIP_EPOCH)
    return time.gmtime(seconds)[:6]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    archive, folder, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    date_time = entry_time()
    entries = sorted((f"{folder}/{os.path.basename(path)}", path) for path in files)
    names = [name for name, _ in entries]
    if len(set(names)) != len(names):
        sys.exit("make_zip.py: two files of the same name")
    with zipfile.ZipFile(archive, "w") as out:
        for name, path in entries:
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = UNIX
            info.external_attr = REGULAR_FILE_0644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                out.writestr(info, source.read(), compresslevel=9)


if __name__ == "__main__":
    main()
