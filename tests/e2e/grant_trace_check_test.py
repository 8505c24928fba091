#!/usr/bin/env python3
"""Feeds grant_trace_check.py traces of a grant done right, done through one
handle or many, and done with one fault each, in the form Wine's server and
its +file channel write them; each fault must be found, and only it.

Usage: grant_trace_check_test.py
"""
import contextlib
import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import grant_trace_check  # noqa: E402

TAIL = "com.quillmoor.tarn\\params.dat"
USER = "S-1-5-21-0-0-0-1000"
EVERYONE_ENTRY = "{type=ACCESS_ALLOWED,flags=3,mask=f01f0000,sid=S-1-1-0}"
USER_ENTRY = "{type=ACCESS_ALLOWED,flags=3,mask=f01f0000,sid=" + USER + "}"


def open_by_name(handle, name=r"\\??\\C:\\users\\u\\AppData\\Local\\com.quillmoor.tarn\\params.dat"):
    return [f"0024: create_file( access=00100080, sharing=00000007, create=1, options=00004020, attrs=00000000, "
            f"objattr={{rootdir=0000,attributes=00000040,sd={{}},name=L\"{name}\"}}, filename=\"/p/x\" )",
            f"0024: create_file() = 0 {{ handle={handle} }}"]


def reopen(handle, through):
    return [f"0024: create_file( access=00100180, sharing=00000007, create=1, options=00004020, attrs=00000000, "
            f"objattr={{rootdir={through},attributes=00000040,sd={{}},name=L\"\"}}, filename=\"./\" )",
            f"0024: create_file() = 0 {{ handle={handle} }}"]


def attribute_change(handle):
    return [f"0024:trace:file:NtSetInformationFile (0x{handle.lstrip('0')},0x68f860,0x68f8c0,0x00000028,0x00000004)"]


def access_list(handle, entries=(EVERYONE_ENTRY, USER_ENTRY), control="00000004", info="00000004", status="0"):
    return [f"0024: set_security_object( handle={handle}, security_info={info}, sd={{control={control},"
            f"owner=<not present>,group=<not present>,sacl={{}},dacl={{{','.join(entries)}}}}} )",
            f"0024: set_security_object() = {status}"]


ORIGINAL_ENTRIES = ("{type=ACCESS_ALLOWED,flags=3,mask=1f01ff,sid=S-1-5-18}",
                    "{type=ACCESS_ALLOWED,flags=3,mask=1200a9,sid=S-1-1-0}")


def read_original(handle):
    return [f"0024: get_security_object( handle={handle}, security_info=00000004 )",
            "0024: get_security_object() = 0 { sd_len=00000068, sd={control=00000004,owner=<not present>,"
            f"group=<not present>,sacl={{}},dacl={{{','.join(ORIGINAL_ENTRIES)}}}}} }}"]


def token_user(sid=USER):
    return ["0024: get_token_sid( handle=0064, which_sid=00000001 )",
            "0024: get_token_sid() = BUFFER_TOO_SMALL { sid_len=28 }",
            "0024: get_token_sid( handle=0064, which_sid=00000001 )",
            f"0024: get_token_sid() = 0 {{ sid_len=28, sid={sid} }}"]


def grant(first=None, acl=None, second=None, user=None, original=None, put_back=None, attributes=None):
    """The grant as the tool does it on a folder it then cannot remove: a
    handle by name, the descriptor read, one handle reopened for each step,
    and what was changed put back. Each argument replaces that step's
    lines."""
    lines = open_by_name("0060") + token_user() if user is None else open_by_name("0060") + user
    lines += original if original is not None else reopen("006c", "0060") + read_original("006c")
    lines += first if first is not None else reopen("0064", "0060") + attribute_change("0064")
    lines += acl if acl is not None else reopen("0068", "0060") + access_list("0068")
    lines += second if second is not None else reopen("0068", "0060") + attribute_change("0068")
    lines += put_back if put_back is not None else reopen("0070", "0060") + access_list("0070", ORIGINAL_ENTRIES)
    lines += attributes if attributes is not None else reopen("0070", "0060") + attribute_change("0070")
    return lines


def one_handle():
    # One handle from the grant to the deletion, opened by name.
    return (open_by_name("0060") + token_user() + read_original("0060") + attribute_change("0060") +
            access_list("0060") + attribute_change("0060") + access_list("0060", ORIGINAL_ENTRIES) +
            attribute_change("0060"))


def handle_reused():
    # 0064 names another file by the time the second change is made on it.
    return grant(second=open_by_name("0064", r"\\??\\C:\\other") + attribute_change("0064"))


def other_process_too():
    # Another process's thread with handle numbers of its own.
    return ["0030: create_file() = 0 { handle=0068 }", "0030: set_security_object( handle=0068, security_info=00000004, "
            "sd={control=00000004,owner=<not present>,group=<not present>,sacl={},dacl={}} )"] + grant()


BAD_ORDER = "expected attribute change, access list, attribute change, access list, attribute change"
CASES = [
    ("the grant as the tool does it", grant(), None),
    ("through one handle", one_handle(), None),
    ("another process's requests", other_process_too(), None),
    ("a third entry", grant(acl=reopen("0068", "0060") + access_list(
        "0068", (EVERYONE_ENTRY, USER_ENTRY, "{type=ACCESS_DENIED,flags=3,mask=80000000,sid=S-1-1-0}"))),
     "access list"),
    ("inheritance to objects only", grant(acl=reopen("0068", "0060") + access_list(
        "0068", (EVERYONE_ENTRY.replace("flags=3", "flags=1"), USER_ENTRY.replace("flags=3", "flags=1")))),
     "access list"),
    ("read and execute only", grant(acl=reopen("0068", "0060") + access_list(
        "0068", (EVERYONE_ENTRY.replace("f01f0000", "a01f0000"), USER_ENTRY))), "access list"),
    ("the entries swapped", grant(acl=reopen("0068", "0060") + access_list("0068", (USER_ENTRY, EVERYONE_ENTRY))),
     "access list"),
    ("another user", grant(user=token_user("S-1-5-21-0-0-0-1001")), "access list"),
    ("a protected list", grant(acl=reopen("0068", "0060") + access_list("0068", control="00001004")),
     "is protected"),
    ("the owner set too", grant(acl=reopen("0068", "0060") + access_list("0068", info="00000005")),
     "security_info"),
    ("the request refused", grant(acl=reopen("0068", "0060") + access_list("0068", status="ACCESS_DENIED")),
     "answered"),
    ("no second attribute change", grant(second=[]), BAD_ORDER),
    ("no first attribute change", grant(first=[]), BAD_ORDER),
    ("the second change on another file", handle_reused(), BAD_ORDER),
    ("the list on another object", grant(acl=reopen("0068", "0060") + open_by_name("0068", r"\\??\\C:\\other") +
                                         access_list("0068")), "1 set_security_object requests"),
    ("the list set twice", grant(acl=reopen("0068", "0060") + access_list("0068") + access_list("0068")),
     "3 set_security_object requests"),
    ("nothing put back", grant(put_back=[], attributes=[]), "1 set_security_object requests"),
    ("the attributes not put back", grant(attributes=[]), BAD_ORDER),
    ("another list put back", grant(put_back=reopen("0070", "0060") + access_list("0070", ORIGINAL_ENTRIES[:1])),
     "expected the original"),
    ("the grant's list put back", grant(put_back=reopen("0070", "0060") + access_list("0070")),
     "expected the original"),
    ("the descriptor not read first", grant(original=[]), "not read before the grant"),
    ("putting back refused", grant(put_back=reopen("0070", "0060") + access_list(
        "0070", ORIGINAL_ENTRIES, status="ACCESS_DENIED")), "answered"),
]


def main():
    wrong = 0
    for name, lines, expected in CASES:
        failures = []
        with contextlib.redirect_stdout(io.StringIO()):
            grant_trace_check.check_trace(lines, TAIL, failures)
        found = expected is None and not failures or expected is not None and any(expected in f for f in failures)
        if not found:
            wrong += 1
            print(f"WRONG [{name}]: expected {expected or 'no failure'}, got {failures}", file=sys.stderr)
    if wrong:
        sys.exit(f"{wrong} of {len(CASES)} cases wrong")
    print(f"all {len(CASES)} cases right")


if __name__ == "__main__":
    main()
