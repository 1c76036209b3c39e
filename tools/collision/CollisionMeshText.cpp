/*
 * Reads meshes from a line-based text, where `#` starts a comment and the first word of a line
 * selects the directive. The last element of `meshes` is the parser's state: `mesh` appends one,
 * and the other directives fill it until the next `mesh`. Reading stops at the first bad line and
 * leaves the meshes parsed so far in the output. Vertex numbers need only fit 32 bits here; they
 * are not compared with the vertices read.
 */
#include "CollisionMeshText.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

bool ToFloat(const std::string& word, float* out)
{
    char* end = nullptr;
    *out = std::strtof(word.c_str(), &end);
    // The whole word must be consumed, so "1.5x" fails at the x. An empty word also ends at its
    // terminator and needs its own test.
    return !word.empty() && *end == '\0';
}

bool ToUnsigned(const std::string& word, uint32_t limit, uint32_t* out)
{
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose: "10" is 10, "0x10" is 16 and "010" is 8.
    const unsigned long value = std::strtoul(word.c_str(), &end, 0);
    // strtoul accepts a minus sign and wraps the value, so the sign is refused by hand. It reports
    // overflow through errno, which is why that is cleared first.
    if (word.empty() || word[0] == '-' || *end != '\0' || errno != 0 || value > limit)
        return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

} // namespace

bool ParseCollisionMeshText(const std::string& text, std::vector<CollisionMeshText>* meshes, std::string* error)
{
    meshes->clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.resize(comment);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        const auto fail = [&](const std::string& message) {
            *error = "line " + std::to_string(number) + ": " + message;
            return false;
        };
        const std::string& keyword = words[0];
        if (keyword == "mesh") {
            if (words.size() != 2)
                return fail("mesh takes one name");
            meshes->emplace_back();
            meshes->back().mesh.name = words[1];
            continue;
        }
        if (meshes->empty())
            return fail("\"" + keyword + "\" before the first mesh");
        // Good for this line only: a later `mesh` may move the vector's elements.
        CollisionMeshText& current = meshes->back();
        if (keyword == "vertex") {
            std::array<float, 3> v{};
            if (words.size() != 4 || !ToFloat(words[1], &v[0]) || !ToFloat(words[2], &v[1]) ||
                !ToFloat(words[3], &v[2]))
                return fail("vertex takes three numbers");
            current.mesh.vertices.push_back(v);
        } else if (keyword == "triangle") {
            CollisionMeshSource::Triangle t;
            uint32_t flags = 0;
            // The word count is tested first, so the indexing stays in range. With five words
            // `flags` keeps its 0.
            if (words.size() < 5 || words.size() > 6 || !ToUnsigned(words[1], 0xFFFFFFFFu, &t.v[0]) ||
                !ToUnsigned(words[2], 0xFFFFFFFFu, &t.v[1]) || !ToUnsigned(words[3], 0xFFFFFFFFu, &t.v[2]) ||
                (words.size() == 6 && !ToUnsigned(words[5], 0xFFFFu, &flags)))
                return fail("triangle takes three vertex numbers, a surface and an optional 16-bit flag word");
            t.surface = words[4];
            t.flags = static_cast<uint16_t>(flags);
            current.mesh.triangles.push_back(t);
        } else if (keyword == "octree") {
            // Written straight into the mesh's limits: a second `octree` line replaces the first,
            // and without one the defaults of 16 and 6 stand.
            if (words.size() != 3 || !ToUnsigned(words[1], 0xFFFFFFFFu, &current.limits.leafTriangles) ||
                !ToUnsigned(words[2], OctreeLimits::kMaxOctreeDepth, &current.limits.maxDepth))
                return fail("octree takes a leaf size and a depth of at most 8");
        } else {
            return fail("unknown directive \"" + keyword + "\"");
        }
    }
    return true;
}
