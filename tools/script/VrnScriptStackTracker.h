#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Follows the value stack through assembled code: from each entry (the
// script's body, every function, every call target) the depth above the
// frame is carried along every path. Code that takes more values than the
// function has pushed, or that reaches one place with two depths, is
// refused; the depth at each instruction lets the assembler turn named
// locals into slot numbers.
class VrnScriptStackTracker {
public:
    struct Step {
        size_t line = 0;
        uint32_t op = 0;
        uint32_t offset = 0;
        int64_t operands[4] = {-1, -1, -1, -1}; // numeric operands in order
        std::string target;                     // label of a jump or call
    };

    // Instructions in code order.
    void Add(const Step& step) { m_steps.push_back(step); }
    // A function starts at the instruction of this number.
    void Entry(uint32_t instruction) { m_entries.push_back(instruction); }

    // Finds every depth; false with the line and a message when the code
    // is refused.
    bool Solve(const std::map<std::string, int64_t>& labels, size_t* line, std::string* error);

    // Values the function has on its stack before the instruction; -1 for
    // code that no path reaches.
    int DepthBefore(uint32_t instruction) const
    {
        return instruction < m_depth.size() ? m_depth[instruction] : -1;
    }

private:
    std::vector<Step> m_steps;
    std::vector<uint32_t> m_entries;
    std::vector<int> m_depth;
};
