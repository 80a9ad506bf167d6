// The program binary itself on the headless substitute: it starts on a written archive and ends
// with exit code 0 through an injected End key; without an archive it names the file it looked
// for and exits non-zero; a signal to end it closes its window, and it quits as from the window's
// close. Each run is bounded by wall-clock time.
#include "root_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

struct ProgramRun {
    int myExitCode = -1;
    std::string myOutput;
};

ProgramRun runQuorvel(const std::string& environment)
{
    const std::filesystem::path output = std::filesystem::path(QV_ROOT_APP_DIR).parent_path() / "program_output.txt";
    const std::string command = "timeout 120 env QUORVEL_BACKEND=headless QUORVEL_APP_DIR='" +
                                std::string(QV_ROOT_APP_DIR) + "' " + environment + " '" + QV_QUORVEL_PROGRAM +
                                "' > '" + output.string() + "' 2>&1";
    ProgramRun run;
    const int status = std::system(command.c_str());
    run.myExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    run.myOutput = text.str();
    return run;
}

TEST_F(RootTest, TheProgramRunsOnAnArchiveAndQuitsOnTheEndKey)
{
    writeSmallArchive();
    // Nothing else ends the run: a key that does not quit runs into the time limit (exit 124).
    const ProgramRun run = runQuorvel("QUORVEL_HEADLESS_KEYS=100:0x73:down,120:0x73:up");
    EXPECT_EQ(run.myExitCode, 0) << run.myOutput;
}

TEST_F(RootTest, TheProgramNamesTheMissingArchive)
{
    const ProgramRun run = runQuorvel("QUORVEL_HEADLESS_MS=200");
    EXPECT_EQ(run.myExitCode, 1);
    EXPECT_NE(run.myOutput.find("\"quorvel.big\" was not found"), std::string::npos) << run.myOutput;
    EXPECT_NE(run.myOutput.find(std::string(QV_ROOT_APP_DIR) + "/quorvel.big"), std::string::npos) << run.myOutput;
}

// Whether the process has a handler of its own for the signal (its caught-signals mask).
bool catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    return false;
}

TEST_F(RootTest, ASignalToEndTheProgramQuitsItAsItsWindowsCloseDoes)
{
    writeSmallArchive();
    const std::filesystem::path output = std::filesystem::path(QV_ROOT_APP_DIR).parent_path() / "signal_output.txt";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A day of test clock: only the signal ends the run.
            setenv("QUORVEL_BACKEND", "headless", 1);
            setenv("QUORVEL_APP_DIR", QV_ROOT_APP_DIR, 1);
            setenv("QUORVEL_HEADLESS_MS", "86400000", 1);
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            execl(QV_QUORVEL_PROGRAM, QV_QUORVEL_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!catches(pid, signal) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(catches(pid, signal)) << "the program never took the signal";
        kill(pid, signal);
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end after the signal";
            continue;
        }
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << text.str();
        EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
    }
}

}  // namespace
