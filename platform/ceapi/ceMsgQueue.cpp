// Message queues: a shared body per name (or per unnamed queue), ends as kernel objects.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ceapi/ceInternal.h"
#include "platform/ceapi/ceMsgQueue.h"
#include "platform/ceapi/ceThread.h"

namespace {

// Passes byte messages between handles through a shared, bounded body. A read or write turns its
// handle into a scoped reference to a queue end, checks the end's direction, then waits on the
// body's condition variable for a message or for room. Ends and power registrations each own a
// reference to their body, so it lives until the last of them goes. The registry mutex guards the
// two lists of plain pointers used to find bodies by name and to reach power listeners; each
// body's own mutex guards its messages.
constexpr DWORD kUnlimited = 4096;  // the bound used for "no limit"
constexpr DWORD kLargestMessage = 1u << 20;

// The two limits are set before the body is shared and do not change afterwards, so they are read
// without the mutex. Readers and writers wait on the same condition variable.
class QueueBody : public ceapi::KernelObject {
public:
    std::u16string myName;
    DWORD myMaxMessages = 0;
    DWORD myMaxSize = 0;
    std::mutex myMutex;
    std::condition_variable myChanged;
    std::deque<std::vector<uint8_t>> myMessages;
};

class QueueEnd : public ceapi::KernelObject {
public:
    ~QueueEnd() override
    {
        if (myBody != nullptr)
            myBody->release();
    }
    QueueBody* myBody = nullptr;
    bool myRead = false;
};

// Keeps the queue's body alive even after the queue handle itself is closed. It leaves the
// broadcast list when its handle closes, but gives up the body when its last reference goes.
class PowerRegistration : public ceapi::KernelObject {
public:
    ~PowerRegistration() override
    {
        if (myBody != nullptr)
            myBody->release();
    }
    void onClose() override;
    QueueBody* myBody = nullptr;
    DWORD myFlags = 0;
};

// Never drop what may be a body's last reference while holding this: the destructor of a named
// body locks it again, and the mutex is not recursive.
std::mutex gRegistryMutex;
std::vector<QueueBody*> gNamed;                // weak: removed when the body dies
std::vector<PowerRegistration*> gPowerQueues;  // weak: removed on close

void PowerRegistration::onClose()
{
    // Unlisting under the lock, ahead of the final release, keeps a broadcast from following a
    // registration that has been closed.
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    for (size_t i = 0; i < gPowerQueues.size(); ++i) {
        if (gPowerQueues[i] == this) {
            gPowerQueues.erase(gPowerQueues.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

class NamedBody : public QueueBody {
public:
    ~NamedBody() override
    {
        // Until this lock is taken, a lookup can still see the dying body in the list; its count
        // is already zero, so tryRetain refuses it. The entry is matched by pointer because a new
        // body of the same name may be listed by then.
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        for (size_t i = 0; i < gNamed.size(); ++i) {
            if (gNamed[i] == this) {
                gNamed.erase(gNamed.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
};

// The caller holds the lock, and holds it again on return, so what `ready` found still stands.
// Timeout 0 tests once without sleeping; a finite wait tests a last time at its deadline.
bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, DWORD timeout,
             const std::function<bool()>& ready)
{
    if (ready())
        return true;
    if (timeout == 0)
        return false;
    if (timeout == INFINITE) {
        changed.wait(lock, ready);
        return true;
    }
    return changed.wait_for(lock, std::chrono::milliseconds(timeout), ready);
}

bool writeBody(QueueBody* body, const void* data, DWORD size, DWORD timeout)
{
    if (size > body->myMaxSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::unique_lock<std::mutex> lock(body->myMutex);
    // With no limit asked for, the 4097th unread message has to wait or time out.
    const DWORD limit = body->myMaxMessages != 0 ? body->myMaxMessages : kUnlimited;
    if (!waitFor(lock, body->myChanged, timeout, [&] { return body->myMessages.size() < limit; })) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    body->myMessages.emplace_back(bytes, bytes + size);
    lock.unlock();
    // All waiters are woken because a single wake could go to a waiting writer and leave a reader
    // asleep.
    body->myChanged.notify_all();
    return true;
}

}  // namespace

HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options)
{
    if (options == nullptr || options->dwSize != sizeof(MSGQUEUEOPTIONS) || options->cbMaxMessage == 0 ||
        options->cbMaxMessage > kLargestMessage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (ceapi::faultHit(CeCall_CreateMsgQueue))
        return nullptr;
    QueueBody* body = nullptr;
    {
        // Held from the search to the insertion, so two threads creating the same name cannot each
        // make a body.
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        if (name != nullptr) {
            for (QueueBody* named : gNamed) {
                // Success adds the reference that the new end will own. A body whose count has
                // reached zero is passed over, and a fresh one is made below.
                if (named->myName == name && named->tryRetain()) {
                    body = named;
                    break;
                }
            }
        }
        if (body == nullptr) {
            body = name != nullptr ? new (std::nothrow) NamedBody() : new (std::nothrow) QueueBody();
            if (body == nullptr) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            // The first creator's limits stand. If it allowed 64-byte messages, a later open of
            // that name asking for 100 still gets 64.
            body->myMaxMessages = options->dwMaxMessages;
            body->myMaxSize = options->cbMaxMessage;
            if (name != nullptr) {
                body->myName = name;
                gNamed.push_back(body);
            }
        }
    }
    QueueEnd* end = new (std::nothrow) QueueEnd();
    if (end == nullptr) {
        // Done outside the registry lock, since this may destroy a named body.
        body->release();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The end takes over the reference gained above, whether from tryRetain or from construction,
    // which starts the count at one.
    end->myBody = body;
    end->myRead = options->bReadAccess != FALSE;
    return ceapi::addHandle(end);
}

BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, DWORD timeout, DWORD* flags)
{
    // The reference keeps the end, and through it the body, alive if another thread closes the
    // handle during the wait.
    ceapi::Ref<QueueEnd> end(ceapi::lookupHandleAs<QueueEnd>(queue));
    if (!end)
        return FALSE;
    if (!end->myRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (buffer == nullptr || bytesRead == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ceapi::faultHit(CeCall_ReadMsgQueue))
        return FALSE;
    QueueBody* body = end->myBody;
    std::unique_lock<std::mutex> lock(body->myMutex);
    if (!waitFor(lock, body->myChanged, timeout, [&] { return !body->myMessages.empty(); })) {
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    // A reference into the queue, not a copy: it must not be used after pop_front.
    const std::vector<uint8_t>& message = body->myMessages.front();
    if (message.size() > bufferSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(message.begin(), message.end(), static_cast<uint8_t*>(buffer));
    *bytesRead = static_cast<DWORD>(message.size());
    if (flags != nullptr)
        *flags = 0;
    body->myMessages.pop_front();
    lock.unlock();
    // Wakes writers waiting for the room just made.
    body->myChanged.notify_all();
    return TRUE;
}

BOOL WriteMsgQueue(HANDLE queue, LPVOID data, DWORD size, DWORD timeout, DWORD flags)
{
    (void)flags;
    ceapi::Ref<QueueEnd> end(ceapi::lookupHandleAs<QueueEnd>(queue));
    if (!end)
        return FALSE;
    if (end->myRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A null pointer is accepted with size 0, which queues an empty message.
    if (data == nullptr && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ceapi::faultHit(CeCall_WriteMsgQueue))
        return FALSE;
    return writeBody(end->myBody, data, size, timeout) ? TRUE : FALSE;
}

BOOL CloseMsgQueue(HANDLE queue)
{
    if (ceapi::faultHit(CeCall_CloseMsgQueue))
        return FALSE;
    {
        // Checks that the handle is a queue end before closing it, so a handle of another kind is
        // refused. The scope drops this reference before the close.
        ceapi::Ref<QueueEnd> end(ceapi::lookupHandleAs<QueueEnd>(queue));
        if (!end)
            return FALSE;
    }
    return ceapi::closeHandle(queue) ? TRUE : FALSE;
}

HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags)
{
    ceapi::Ref<QueueEnd> end(ceapi::lookupHandleAs<QueueEnd>(queue));
    if (!end)
        return nullptr;
    if (!end->myRead || flags == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (ceapi::faultHit(CeCall_RequestPowerNotifications))
        return nullptr;
    PowerRegistration* registration = new (std::nothrow) PowerRegistration();
    if (registration == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The registration is filled in before it is listed, as a broadcast on another thread may read
    // it as soon as the lock is free.
    end->myBody->retain();
    registration->myBody = end->myBody;
    registration->myFlags = flags;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        gPowerQueues.push_back(registration);
    }
    HANDLE handle = ceapi::addHandle(registration);
    if (handle == nullptr) {
        // The table refused it and dropped the object: it must leave the list with it. Rare enough
        // that a linear search is fine.
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        for (size_t i = 0; i < gPowerQueues.size(); ++i) {
            if (gPowerQueues[i] == registration) {
                gPowerQueues.erase(gPowerQueues.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    return handle;
}

BOOL StopPowerNotifications(HANDLE notifications)
{
    if (ceapi::faultHit(CeCall_StopPowerNotifications))
        return FALSE;
    {
        ceapi::Ref<PowerRegistration> registration(ceapi::lookupHandleAs<PowerRegistration>(notifications));
        if (!registration)
            return FALSE;
    }
    // Closing runs onClose, which takes the registration off the broadcast list.
    return ceapi::closeHandle(notifications) ? TRUE : FALSE;
}

namespace ceapi {

void powerBroadcast(DWORD flags)
{
    // Message PBT_TRANSITION, the flags, and the state's name "on" with its terminator.
    static const char16_t kState[] = u"on";
    // 12 header bytes and 6 of text, the terminator included, make 18. A queue with a smaller
    // message limit gets no record.
    uint8_t record[12 + sizeof(kState)];
    const DWORD header[3] = {PBT_TRANSITION, flags, static_cast<DWORD>(sizeof(kState))};
    std::memcpy(record, header, sizeof(header));
    std::memcpy(record + 12, kState, sizeof(kState));
    std::vector<QueueBody*> targets;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        for (PowerRegistration* registration : gPowerQueues) {
            // A registration for PBT_RESUME alone is skipped; POWER_NOTIFY_ALL includes this bit.
            if (registration->myFlags & PBT_TRANSITION) {
                // Keeps the body alive once the registry lock is dropped.
                registration->myBody->retain();
                targets.push_back(registration->myBody);
            }
        }
    }
    for (QueueBody* body : targets) {
        // Timeout 0 means a full queue loses the record instead of holding up the caller. The
        // release that follows may be the last, so this loop runs outside the registry lock.
        writeBody(body, record, sizeof(record), 0);
        body->release();
    }
}

}  // namespace ceapi
