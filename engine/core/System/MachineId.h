// The machine identity that secure map files are bound to: the system's machine identifier as the
// operating system publishes it ("/etc/machine-id"), read afresh on every call.
#pragma once

// The identity text in a new tracked block that the caller frees: the identifier file's first 1024
// bytes without surrounding white space, or "NOT SUPPORTED" when it cannot be read or is empty.
char* Platform_GetMachineId();
// The same from another file (tests and other systems).
char* Platform_ReadMachineId(const char* path);
