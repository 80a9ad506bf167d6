// The program binary itself on the headless substitute: it starts on a written archive and ends
// with exit code 0 through an injected End key; without an archive it names the file it looked
// for and exits non-zero. Each run is bounded by wall-clock time.
#include "root_fixture.h"

#include <cstdlib>
#include <sstream>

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

}  // namespace
