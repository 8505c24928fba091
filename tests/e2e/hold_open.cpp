// hold_open FILE READY: opens FILE for reading, sharing reading only, as
// a program that uses the file would, writes the file READY once it holds
// it, and keeps it open until it is ended. Plants the trap of a settings
// file that the cleanup tool cannot delete. Exits with 1 when FILE cannot
// be opened.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    const HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    for (;;) Sleep(1000);
}
