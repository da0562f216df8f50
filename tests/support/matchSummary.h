// The summary line the headless game prints when a match ends:
// "match mode=<mode> result=<result> ... riders=<name>:<score>:<laps>:<state>,...".
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The value of the field " <name>=" of a summary line; empty when there is none.
inline std::string SummaryField(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return "";
    const std::size_t start = at + name.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

struct SummaryRider {
    std::string name;
    int score = 0;
    int laps = 0;
    int state = 0;
};

// The riders of a summary line, in its order.
inline std::vector<SummaryRider> SummaryRiders(const std::string& line) {
    std::vector<SummaryRider> riders;
    std::istringstream list(SummaryField(line, "riders"));
    for (std::string entry; std::getline(list, entry, ',');) {
        SummaryRider rider;
        std::istringstream fields(entry);
        std::string score, laps, state;
        std::getline(fields, rider.name, ':');
        std::getline(fields, score, ':');
        std::getline(fields, laps, ':');
        std::getline(fields, state, ':');
        rider.score = std::atoi(score.c_str());
        rider.laps = std::atoi(laps.c_str());
        rider.state = std::atoi(state.c_str());
        riders.push_back(rider);
    }
    return riders;
}

// The summary lines of a program's output, one per match played.
inline std::vector<std::string> SummaryLines(const std::string& output) {
    std::istringstream lines(output);
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("match mode=", 0) == 0) found.push_back(line);
    return found;
}

} // namespace testsupport
