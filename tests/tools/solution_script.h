// The level sources and their solution scripts (content/solutions/<set folder>/<level>.txt).
#pragma once

#include "tests/level/replay_fixture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// The source folder of each catalogue level set, in catalogue order.
inline const char* levelSetFolder(int32_t set)
{
    static const char* const folders[] = {"tutorial", "meadows", "caverns", "glacier"};
    return set >= 0 && set < 4 ? folders[set] : "";
}

inline std::string projectRoot()
{
    const std::string file = __FILE__;
    const std::string dir = file.substr(0, file.find_last_of('/'));
    return dir.substr(0, dir.size() - std::string("/tests/tools").size());
}

// The level sources' file names of a set folder without ".txt", sorted as the generator numbers them.
inline std::vector<std::string> levelSourceNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(projectRoot() + "/content/levels/" + folder, error))
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A solution script: one assignment a line, "step slot creature"; '#' starts a comment.
// False when a line does not read as three numbers.
inline bool parseSolution(std::istream& in, std::vector<Assignment>* script, std::string* error)
{
    int32_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        Assignment a{};
        std::string rest;
        if (!(fields >> a.step)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
        } else if (fields >> a.slot >> a.creature && !(fields >> rest) && a.step > 0 && a.slot >= 0 &&
                   a.creature >= 0) {
            script->push_back(a);
            continue;
        }
        *error = "line " + std::to_string(number) + ": not \"step slot creature\"";
        return false;
    }
    return true;
}

inline std::string solutionPath(const std::string& folder, const std::string& name)
{
    return projectRoot() + "/content/solutions/" + folder + "/" + name + ".txt";
}

// The script without the assignments whose slot holds the skill (slotSkills: the skill id of
// each slot of the loaded level); assignments to slots the level lacks are kept.
inline std::vector<Assignment> scriptWithoutSkill(const std::vector<Assignment>& script,
                                                  const std::vector<int32_t>& slotSkills, int32_t skill)
{
    std::vector<Assignment> without;
    for (const Assignment& a : script)
        if (a.slot >= static_cast<int32_t>(slotSkills.size()) || slotSkills[static_cast<size_t>(a.slot)] != skill)
            without.push_back(a);
    return without;
}
