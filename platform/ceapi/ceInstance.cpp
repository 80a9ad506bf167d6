// Single-instance check across processes: a top-level window holds an exclusive flock on a file
// named after its class and title; another process that cannot take a shared lock on that file
// knows the window exists.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/ceapi/ceInternal.h"

namespace {

bool lockPath(const std::u16string& className, const std::u16string& title, std::string& out)
{
    const std::string& dir = ceConfig().myInstanceDir;
    if (dir.empty())
        return false;
    // FNV-1a over both names keeps the file name short and free of path characters.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const std::u16string& text) {
        for (char16_t c : text) {
            hash = (hash ^ (c & 0xFF)) * 1099511628211ull;
            hash = (hash ^ (c >> 8)) * 1099511628211ull;
        }
        hash = (hash ^ 0xFFu) * 1099511628211ull;
    };
    mix(className);
    mix(title);
    char name[64];
    std::snprintf(name, sizeof(name), "/quorvel-window-%016llx.lock", static_cast<unsigned long long>(hash));
    out = dir + name;
    return true;
}

}  // namespace

namespace ceapi {

int instanceClaim(const std::u16string& className, const std::u16string& title)
{
    std::string path;
    if (!lockPath(className, title, path))
        return -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void instanceRelease(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool instanceHeldElsewhere(const std::u16string& className, const std::u16string& title)
{
    std::string path;
    if (!lockPath(className, title, path))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace ceapi
