// A scratch data directory on the real file system with the platform's file system over it.
#pragma once

#include "core/files/FileSystem.h"
#include "platform/ceapi/ceSystem.h"
#include "platform/wince/WinCEFileSystem.h"
#include "tests/support/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Gives each test an empty real directory with the platform's file system over it. SetUp takes the
// path from the environment, empties the directory and then creates the file system; TearDown
// undoes this in reverse. plant, contents and listing use the standard library and not myFiles, so
// they check the bytes on disk independently of the code under test.
class RealDataDir : public ::testing::Test {
protected:
    using Bytes = std::vector<uint8_t>;

    void SetUp() override
    {
        const char* dir = std::getenv("QV_TEST_FILES_DIR");
        ASSERT_NE(dir, nullptr);
        myDir = dir;
        // Leftovers of an interrupted run would otherwise show up in listing().
        std::filesystem::remove_all(myDir);
        std::filesystem::create_directories(myDir);
        myFiles.reset(createFileSystem());
        ASSERT_NE(myFiles, nullptr);
    }
    void TearDown() override
    {
        // A test that ended early at a failed ASSERT may have left its faults set.
        ceClearFaults();
        myFiles.reset();
        std::filesystem::remove_all(myDir);
    }

    void plant(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(myDir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes contents(const std::string& name) const
    {
        // A missing file reads as empty bytes, so only listing() tells the two apart.
        std::ifstream in(myDir / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::set<std::string> listing() const
    {
        std::set<std::string> names;
        if (std::filesystem::exists(myDir)) {
            for (const auto& entry : std::filesystem::directory_iterator(myDir))
                names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Declared before myFiles, so it is destroyed after it.
    TestRoot myRoot;  // the service map the file system registers in
    std::filesystem::path myDir;
    std::unique_ptr<FileSystem> myFiles;
};
