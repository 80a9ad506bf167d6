// Shared fixture of the substitute's tests: a fresh headless configuration per test and a
// private temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ceapi/ceapi.h"

class CeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CeConfig config;
        ASSERT_TRUE(ceInitialize(config));
        std::string pattern = (std::filesystem::temp_directory_path() / "ceapi-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        myDir = pattern;
    }
    void TearDown() override
    {
        ceShutdown();
        std::error_code ignored;
        std::filesystem::remove_all(myDir, ignored);
    }
    // A 16-bit path inside the temporary directory written with "\" separators, as the game does.
    std::u16string path(const std::string& name) const
    {
        std::u16string out;
        for (char c : myDir.string() + "/" + name)
            out += c == '/' ? u'\\' : static_cast<char16_t>(c);
        return out;
    }
    std::string hostPath(const std::string& name) const { return (myDir / name).string(); }

    std::filesystem::path myDir;
};
