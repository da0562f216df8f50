// Volume information: the longest file-name component of the file system holding a path.
#pragma once

#include "port/win32/types.h"

namespace port::win32 {

// Fills what is asked (any out pointer may be null); 0 when the path's file system
// cannot be asked. Name buffers get an empty text.
BOOL GetVolumeInformation(const char* rootPath, char* volumeName, DWORD volumeNameSize,
                          DWORD* serialNumber, DWORD* maxComponentLength, DWORD* flags,
                          char* fileSystemName, DWORD fileSystemNameSize);

} // namespace port::win32
