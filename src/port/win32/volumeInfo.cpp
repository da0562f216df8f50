#include "port/win32/volumeInfo.h"

#include <string>
#include <unistd.h>

namespace port::win32 {

BOOL GetVolumeInformation(const char* rootPath, char* volumeName, DWORD volumeNameSize,
                          DWORD* serialNumber, DWORD* maxComponentLength, DWORD* flags,
                          char* fileSystemName, DWORD fileSystemNameSize) {
    std::string path = rootPath && *rootPath ? rootPath : "/";
    for (char& c : path)
        if (c == '\\') c = '/';
    // A drive letter ("c:/") means the root of this machine's file system.
    if (path.size() >= 2 && path[1] == ':') path = "/";
    long longest = ::pathconf(path.c_str(), _PC_NAME_MAX);
    // A root taken as the first characters of a longer path ("/ho") means the root.
    if (longest <= 0 && path[0] == '/') longest = ::pathconf("/", _PC_NAME_MAX);
    if (longest <= 0) return 0;
    if (volumeName && volumeNameSize) volumeName[0] = '\0';
    if (fileSystemName && fileSystemNameSize) fileSystemName[0] = '\0';
    if (serialNumber) *serialNumber = 0;
    if (flags) *flags = 0;
    if (maxComponentLength) *maxComponentLength = static_cast<DWORD>(longest);
    return 1;
}

} // namespace port::win32
