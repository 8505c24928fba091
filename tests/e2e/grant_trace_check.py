#!/usr/bin/env python3
"""Reads what the grant asked of Wine on one folder, from a trace of one run
of the tool, and checks it.

Wine keeps no security descriptor on disk, so the access list cannot be
read back; but a server started with `wineserver -f -d1` logs each request
it gets ("0024: set_security_object( handle=0068, ... )"), and the tool
under WINEDEBUG=+file logs its file calls ("0024:trace:file:..."). TRACE
holds both, each appended to the one file as it happened, so a call of
the tool comes before the requests that it makes.

- The one set_security_object request on a handle to the folder carries
  exactly two allowed entries, Everyone (S-1-1-0) and the user that the
  tool's token named, mask 0xF01F0000 each, inheritance flags 3; only the
  access list (security_info 4), present and not protected; it succeeds.
- The folder cannot be removed (it holds an entry), so what the grant
  changed is put back: a second set_security_object request on the folder
  carries exactly the descriptor that get_security_object gave for it
  before the grant, and succeeds.
- On handles to the folder, the attribute changes (NtSetInformationFile
  with FileBasicInformation) and those requests come as attribute change,
  access list, attribute change (the grant), then access list, attribute
  change (putting back). How many handles are opened on the way does not
  matter.

A handle is to the folder when the tool opened it by a name ending in
FOLDER_TAIL (e.g. com.quillmoor.tarn\\params.dat) or reopened it through
such a handle. Handle numbers come back after a close, so each open decides
anew what its number names. Thread numbers tell the processes apart.

Usage: grant_trace_check.py TRACE FOLDER_TAIL
Exits with 0 when every check holds, else prints each failure and exits 1.
"""
import re
import sys

WORLD_SID = "S-1-1-0"
FULL_ACCESS = 0xF01F0000
INHERIT_TO_OBJECTS_AND_CONTAINERS = 3
DACL_SECURITY_INFORMATION = 4
SE_DACL_PRESENT = 0x0004
SE_DACL_PROTECTED = 0x1000
FILE_BASIC_INFORMATION = 4

# "0024: create_file( access=..., objattr={rootdir=0060,...,name=L"..."}, filename="..." )"
REQUEST = re.compile(r"^([0-9a-f]{4}): (\w+)\( (.*) \)$")
REPLY = re.compile(r"^([0-9a-f]{4}): (\w+)\(\) = (\w+)(?: \{ (.*) \})?$")
# "0024:trace:file:NtSetInformationFile (0x64,0x68f860,0x68f8c0,0x00000028,0x00000004)"
SET_INFORMATION = re.compile(
    r"^([0-9a-f]{4}):trace:file:NtSetInformationFile \((0x[0-9a-f]+),[^,]*,[^,]*,[^,]*,(0x[0-9a-f]+)\)")
ACE = re.compile(r"\{type=(\w+),flags=([0-9a-f]+),mask=([0-9a-f]+),sid=([^}]+)\}")


class Handles:
    """Per thread: which handle numbers name the folder now."""

    def __init__(self, folder_tail):
        self.folder_tail = folder_tail
        self.folder = {}        # (thread, handle) -> bool
        self.pending = {}       # thread -> the open request waiting for its reply

    def request(self, thread, name, args):
        if name != "create_file":
            return
        root = re.search(r"rootdir=([0-9a-f]{4})", args)
        named = re.search(r'name=L"(.*?)"\}', args)
        by_name = named is not None and named.group(1).replace("\\\\", "\\").endswith(self.folder_tail)
        reopened = (named is not None and named.group(1) == "" and root is not None and
                    self.names_folder(thread, root.group(1)))
        self.pending[thread] = by_name or reopened

    def reply(self, thread, name, status, fields):
        if name != "create_file" or thread not in self.pending:
            return
        is_folder = self.pending.pop(thread)
        handle = re.search(r"handle=([0-9a-f]{4})", fields or "")
        if status == "0" and handle:
            self.folder[(thread, int(handle.group(1), 16))] = is_folder

    def names_folder(self, thread, handle):
        return self.folder.get((thread, int(handle, 16)), False)


def check_trace(lines, folder_tail, failures):
    handles = Handles(folder_tail)
    users = {}              # thread -> the user SID its token reported
    requests = []           # (thread, args) of set_security_object on the folder
    replies = []            # the answer to each of them
    reading = {}            # thread -> a get_security_object on the folder awaits its reply
    original = None         # the folder's descriptor as read before the grant
    order = []              # what happened on the folder, in turn
    for line in lines:
        request = REQUEST.match(line)
        if request:
            thread, name, args = request.groups()
            handles.request(thread, name, args)
            if name == "get_security_object":
                handle = re.search(r"handle=([0-9a-f]{4})", args)
                reading[thread] = bool(handle and handles.names_folder(thread, handle.group(1)))
            if name == "set_security_object":
                handle = re.search(r"handle=([0-9a-f]{4})", args)
                if handle and handles.names_folder(thread, handle.group(1)):
                    requests.append((thread, args))
                    order.append("access list")
            continue
        reply = REPLY.match(line)
        if reply:
            thread, name, status, fields = reply.groups()
            handles.reply(thread, name, status, fields)
            if name == "get_token_sid" and status == "0":
                sid = re.search(r"sid=(S-[0-9-]+)", fields or "")
                if sid:
                    users[thread] = sid.group(1)
            if name == "get_security_object" and reading.pop(thread, False) and status == "0" and not requests:
                original = descriptor_of(fields or "")
            if name == "set_security_object" and len(replies) < len(requests) and requests[-1][0] == thread:
                replies.append(status)
            continue
        change = SET_INFORMATION.match(line)
        if change:
            thread, handle, kind = change.groups()
            if int(kind, 16) == FILE_BASIC_INFORMATION and handles.names_folder(thread, handle[2:]):
                order.append("attribute change")

    print(f"on the folder: {', '.join(order) or 'nothing'}")
    if order != EXPECTED_ORDER:
        failures.append(f"requests on the folder in the order {order}, expected {', '.join(EXPECTED_ORDER)}")
    if len(requests) != 2:
        failures.append(f"{len(requests)} set_security_object requests on the folder, expected 2")
        return
    thread, args = requests[0]
    print(f"set_security_object: {args}")
    check_request(args, users.get(thread), failures)
    put_back = descriptor_of(requests[1][1])
    print(f"put back: {put_back}")
    if original is None:
        failures.append("the folder's descriptor was not read before the grant")
    elif put_back != original:
        failures.append(f"put back {put_back}, expected the original {original}")
    if replies != ["0", "0"]:
        failures.append(f"set_security_object answered {replies}, expected success (0) twice")


EXPECTED_ORDER = ["attribute change", "access list", "attribute change", "access list", "attribute change"]


def descriptor_of(fields):
    """The "sd={...}" part of a request or reply, as the server wrote it."""
    found = re.search(r"sd=(\{.*\})", fields)
    return found.group(1) if found else None


def check_request(args, user, failures):
    info = re.search(r"security_info=([0-9a-f]+)", args)
    if not info or int(info.group(1), 16) != DACL_SECURITY_INFORMATION:
        failures.append(f"security_info {info.group(1) if info else '?'}, expected only the access list (4)")
    control = re.search(r"sd=\{control=([0-9a-f]+)", args)
    if not control:
        failures.append("no security descriptor in the request")
        return
    bits = int(control.group(1), 16)
    if not bits & SE_DACL_PRESENT:
        failures.append(f"control {bits:#06x}: the access list is not marked present")
    if bits & SE_DACL_PROTECTED:
        failures.append(f"control {bits:#06x}: the access list is protected")
    if user is None:
        failures.append("the tool asked for no token user before the request")
    dacl = re.search(r"dacl=\{(.*)\}\}$", args)
    entries = ACE.findall(dacl.group(1)) if dacl else []
    got = [(kind, int(flags, 16), f"{int(mask, 16):#010x}", sid) for kind, flags, mask, sid in entries]
    expected = [("ACCESS_ALLOWED", INHERIT_TO_OBJECTS_AND_CONTAINERS, f"{FULL_ACCESS:#010x}", WORLD_SID),
                ("ACCESS_ALLOWED", INHERIT_TO_OBJECTS_AND_CONTAINERS, f"{FULL_ACCESS:#010x}", user)]
    if got != expected:
        failures.append(f"access list {got}, expected {expected}")


def main():
    trace, folder_tail = sys.argv[1:3]
    failures = []
    with open(trace, encoding="utf-8", errors="replace") as f:
        check_trace([line.rstrip("\n") for line in f], folder_tail, failures)
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
