/*
 * Checks thread handles, named message queues, power notifications and the recorded GX and
 * vibration state. The thread tests hold their workers on a shared flag, so what is observed while
 * one runs does not depend on timing. The queue tests open a reading and a writing end under one
 * name and pass messages between them. ceInjectFault makes a chosen call fail, which lets the
 * error paths be tested beside the normal ones.
 */
#include <atomic>
#include <cstring>

#include "platform/ceapi/ceGx.h"
#include "platform/ceapi/ceHeadless.h"
#include "platform/ceapi/ceMsgQueue.h"
#include "platform/ceapi/ceThread.h"
#include "tests/platform/ceapi/CeTestEnv.h"

namespace {

using ThreadTest = CeTest;

// Atomic because the test thread writes it while workers poll it. It has to be false before a
// worker that should stay running is created, and true before an INFINITE wait on that worker.
std::atomic<bool> gRelease(false);

// The parameter comes back as the exit code, so the first test can recognise its 7.
DWORD waitForRelease(LPVOID parameter)
{
    while (!gRelease.load())
        Sleep(1);
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

TEST_F(ThreadTest, ExitCodeIsStillActiveUntilTheFunctionReturns)
{
    gRelease = false;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, waitForRelease, reinterpret_cast<LPVOID>(uintptr_t(7)), 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    // The worker cannot return while gRelease is false, so this result and the timeout below are
    // certain and not a race.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    gRelease = true;
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ThreadTest, HandleClosedWhileRunningAndCreationFailures)
{
    gRelease = false;
    HANDLE thread = CreateThread(nullptr, 0, waitForRelease, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(CloseHandle(thread));  // the thread runs on; its object outlives the handle
    // With the handle closed nothing can wait for this thread any more; setting the flag is what
    // lets it finish.
    gRelease = true;
    // The fault covers one call, the CreateThread on the next line. The call after that fails for
    // its own reason, a null thread function.
    ceInjectFault(CeCall_CreateThread, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(CreateThread(nullptr, 0, waitForRelease, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    // This fault is used up by the first exit code query, so the second one on the same handle
    // succeeds.
    ceInjectFault(CeCall_GetExitCodeThread, ERROR_INVALID_HANDLE, 1);
    HANDLE other = CreateThread(nullptr, 0, waitForRelease, nullptr, 0, nullptr);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(other, &code));
    WaitForSingleObject(other, INFINITE);
    EXPECT_TRUE(GetExitCodeThread(other, &code));
    CloseHandle(other);
}

class QueueTest : public CeTest {
protected:
    // The fixed name is what joins the two ends: a reader and a writer opened by one test reach
    // the same queue.
    HANDLE open(bool read, DWORD maxMessages = 0, DWORD maxSize = 1024)
    {
        MSGQUEUEOPTIONS options = {sizeof(MSGQUEUEOPTIONS), 0, maxMessages, maxSize, read};
        return CreateMsgQueue(u"powerMsgQueue", &options);
    }
};

TEST_F(QueueTest, NamedEndsShareMessagesInOrder)
{
    HANDLE reader = open(true);
    HANDLE writer = open(false);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    char buffer[1024];
    DWORD n = 0;
    DWORD flags = 9;
    // With a timeout of 0 an empty queue fails at once instead of waiting.
    EXPECT_FALSE(ReadMsgQueue(reader, buffer, sizeof(buffer), &n, 0, &flags));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    char one[] = "one";
    char two[] = "second";
    // Three bytes are sent, without the terminator, so the reader has to build its string from the
    // returned length.
    ASSERT_TRUE(WriteMsgQueue(writer, one, 3, 0, 0));
    ASSERT_TRUE(WriteMsgQueue(writer, two, 6, 0, 0));
    // Too small a buffer leaves the message in place.
    EXPECT_FALSE(ReadMsgQueue(reader, buffer, 2, &n, 0, &flags));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(ReadMsgQueue(reader, buffer, sizeof(buffer), &n, 0, &flags));
    EXPECT_EQ(std::string(buffer, n), "one");
    ASSERT_TRUE(ReadMsgQueue(reader, buffer, sizeof(buffer), &n, 0, &flags));
    EXPECT_EQ(std::string(buffer, n), "second");
    // The ends keep their direction.
    EXPECT_FALSE(WriteMsgQueue(reader, one, 3, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadMsgQueue(writer, buffer, sizeof(buffer), &n, 0, &flags));
    EXPECT_TRUE(CloseMsgQueue(writer));
    EXPECT_TRUE(CloseMsgQueue(reader));
    // The first close ended the handle, so a second one is refused.
    EXPECT_FALSE(CloseMsgQueue(reader));
}

TEST_F(QueueTest, LimitsOnCountAndSize)
{
    // The reader creates the queue with room for 2 messages of 8 bytes. The writer asks for the
    // helper's defaults, 0 and 1024, yet the limits of the first open hold below.
    HANDLE reader = open(true, 2, 8);
    HANDLE writer = open(false);
    char data[9] = {};
    EXPECT_FALSE(WriteMsgQueue(writer, data, 9, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(WriteMsgQueue(writer, data, 8, 0, 0));
    EXPECT_TRUE(WriteMsgQueue(writer, data, 8, 0, 0));
    // Two messages are already waiting, so this third one finds the queue full and times out at
    // once.
    EXPECT_FALSE(WriteMsgQueue(writer, data, 8, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    // The first field states the structure's own size; 12 does not match it, so no queue is made.
    MSGQUEUEOPTIONS bad = {12, 0, 0, 1024, TRUE};
    EXPECT_EQ(CreateMsgQueue(u"x", &bad), nullptr);
    CloseMsgQueue(writer);
    CloseMsgQueue(reader);
}

TEST_F(QueueTest, PowerNotificationsCarryTheirFlagsAtByteFour)
{
    HANDLE reader = open(true);
    HANDLE notifications = RequestPowerNotifications(reader, PBT_TRANSITION);
    ASSERT_NE(notifications, nullptr);
    ceHeadlessPower(0, 0x400000);
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);  // scheduled events happen in the loop
    uint8_t buffer[1024];
    DWORD n = 0;
    DWORD flags = 0;
    ASSERT_TRUE(ReadMsgQueue(reader, buffer, sizeof(buffer), &n, 0, &flags));
    ASSERT_GE(n, 12u);
    // The bytes are joined lowest first. The top one is widened to unsigned before the shift,
    // since shifting an int by 24 could reach the sign bit.
    const uint32_t word = buffer[4] | buffer[5] << 8 | buffer[6] << 16 | uint32_t(buffer[7]) << 24;
    EXPECT_EQ(word, 0x400000u);
    // After stopping, nothing more arrives.
    EXPECT_TRUE(StopPowerNotifications(notifications));
    ceHeadlessPower(0, 0x400000);
    // The loop runs again so that a notification would have had its chance to arrive; without this
    // the empty queue would prove nothing.
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    EXPECT_FALSE(ReadMsgQueue(reader, buffer, sizeof(buffer), &n, 0, &flags));
    CloseMsgQueue(reader);
}

using GxTest = CeTest;

TEST_F(GxTest, DisplayInputAndVibrationStateIsKept)
{
    // No window is created here; a made-up handle value is enough for these calls.
    const HWND window = reinterpret_cast<HWND>(0x10000);
    EXPECT_EQ(GXResume(), 0);  // before anything is open
    // The GX calls return nonzero for success and 0 for refusal, as for the second open below.
    EXPECT_NE(GXOpenDisplay(window, GX_FULLSCREEN), 0);
    EXPECT_EQ(GXOpenDisplay(window, GX_FULLSCREEN), 0);
    EXPECT_NE(GXOpenInput(), 0);
    EXPECT_NE(GXSuspend(), 0);
    EXPECT_TRUE(ceGxState().mySuspended);
    EXPECT_NE(GXResume(), 0);
    CeGxState state = ceGxState();
    EXPECT_TRUE(state.myDisplayOpen && state.myInputOpen && !state.mySuspended);
    EXPECT_EQ(state.myFlags, static_cast<DWORD>(GX_FULLSCREEN));
    EXPECT_NE(GXCloseDisplay(), 0);
    EXPECT_NE(GXCloseInput(), 0);
    EXPECT_EQ(GXCloseInput(), 0);
    ceInjectFault(CeCall_GXOpenInput, 0, 1);
    EXPECT_EQ(GXOpenInput(), 0);

    EXPECT_TRUE(SHInitExtraControls());
    // Vibrate reports the other way round: 0 is success and a negative value is failure.
    EXPECT_EQ(Vibrate(0, nullptr, TRUE, 0xFFFFFFFFu), 0);
    EXPECT_TRUE(ceGxState().myVibrating);
    EXPECT_EQ(VibrateStop(), 0);
    ceInjectFault(CeCall_Vibrate, 0, 1);
    EXPECT_LT(Vibrate(0, nullptr, TRUE, 0xFFFFFFFFu), 0);
    // The state is fetched again because the local variable is a copy from before the vibration
    // calls. The failed Vibrate is not counted, hence 1.
    state = ceGxState();
    EXPECT_FALSE(state.myVibrating);
    EXPECT_EQ(state.myVibrations, 1);
    EXPECT_EQ(state.myShellInits, 1);
}

}  // namespace
