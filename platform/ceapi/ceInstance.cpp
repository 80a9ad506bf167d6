// Single-instance check across processes: a top-level window holds an exclusive flock on a file
// named after its class and title, and writes its program's application directory into it;
// another process that cannot take a shared lock on that file knows the window exists, and can
// ask that program to the front over the directory's socket (below).
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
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
    // The holder's application directory, for a second program to ask it to the front.
    const std::string directory = applicationDirectory();
    if (::ftruncate(fd, 0) != 0 || ::write(fd, directory.data(), directory.size()) < 0) {
        // The lock holds without the name; only a second program's front request needs it.
    }
    return fd;
}

void instanceRelease(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool instanceHeldElsewhere(const std::u16string& className, const std::u16string& title, InstanceHolder* holder)
{
    std::string path;
    if (!lockPath(className, title, path))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (held && holder != nullptr) {
        holder->myLockPath = path;
        holder->myDirectory.clear();
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0)
            holder->myDirectory.assign(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return held;
}

}  // namespace ceapi

// The program's single-instance lock: an exclusive flock on the application directory itself,
// taken before anything else starts, so that two programs over one directory (its saves) can
// never both run, whatever paths or settings they were started with. The holder also listens on
// an abstract datagram socket named from the directory's device and inode; a second program
// sends it one byte there, asking it to the front, and ends.
namespace {

int gProgramLock = -1;
std::atomic<int> gFrontSocket(-1);

bool frontAddress(int directory, sockaddr_un& address, socklen_t& length)
{
    struct stat info;
    if (::fstat(directory, &info) != 0)
        return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // A leading NUL: a name in the abstract namespace, gone with the socket, no file left behind.
    const int n =
        std::snprintf(address.sun_path + 1, sizeof(address.sun_path) - 1, "quorvel-front-%llx-%llx",
                      static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
    return true;
}

// Asks the program holding the directory (an open descriptor of it) to the front; false when the
// request could not be sent.
bool sendFrontRequest(int directory)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!frontAddress(directory, address, length))
        return false;
    const int out = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (out < 0)
        return false;
    // The holder binds its socket just after it takes the lock: a request refused in between is
    // sent again, for at most a quarter of a second.
    const char request = 'f';
    bool sent = false;
    for (int attempt = 0; attempt < 50 && !sent; ++attempt) {
        sent = ::sendto(out, &request, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address), length) == 1;
        if (!sent && errno != ECONNREFUSED)
            break;
        if (!sent)
            ::usleep(5000);
    }
    ::close(out);
    return sent;
}

}  // namespace

namespace ceapi {

bool programFrontRequest(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool sent = sendFrontRequest(fd);
    ::close(fd);
    return sent;
}

ProgramLock programLockTake(const std::string& directory)
{
    programLockRelease();
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ProgramLock_Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (held)
            sendFrontRequest(fd);
        ::close(fd);
        return held ? ProgramLock_HeldElsewhere : ProgramLock_Unavailable;
    }
    gProgramLock = fd;
    sockaddr_un address;
    socklen_t length = 0;
    if (frontAddress(fd, address, length)) {
        const int in = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (in >= 0 && ::bind(in, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            gFrontSocket.store(in);
        } else if (in >= 0) {
            ::close(in);
        }
    }
    return ProgramLock_Taken;
}

void programLockRelease()
{
    const int in = gFrontSocket.exchange(-1);
    if (in >= 0)
        ::close(in);
    if (gProgramLock >= 0) {
        ::close(gProgramLock);
        gProgramLock = -1;
    }
}

bool programFrontRequested()
{
    const int in = gFrontSocket.load();
    if (in < 0)
        return false;
    bool requested = false;
    char request[16];
    while (::recv(in, request, sizeof(request), MSG_DONTWAIT) > 0)
        requested = true;
    return requested;
}

}  // namespace ceapi
