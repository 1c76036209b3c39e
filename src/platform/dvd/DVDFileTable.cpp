/*
 * Flattens a host directory tree into an array in pre-order and resolves disc paths against it.
 * Build adds the root as entry 0, then Walk and AddChild recurse through the sorted names, and
 * each directory's end is filled in once its subtree has been added. Lookup and directory listing
 * rely on those ends to step from sibling to sibling. References from Get and pointers from Name
 * last only until the next Build or Clear.
 */
#include "platform/dvd/DVDFileTable.h"

#include <dirent.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/OSReport.h"

namespace dvd_table {
namespace {

// Host memory, not game memory: the console kept its table in system memory.
Entry* s_entries = nullptr;
int32_t s_count = 0;
int32_t s_capacity = 0;
// All names lie end to end in one block, each with its terminator. Entries hold offsets rather
// than pointers because growing the block may move it.
char* s_names = nullptr;
uint32_t s_namesSize = 0;
uint32_t s_namesCapacity = 0;
char s_root[PATH_MAX] = "";

// The directories on the path being walked, to refuse links that loop back.
struct DirId {
    dev_t dev;
    ino_t ino;
};
// Counts the root, which takes slot 0 of the stack. HostPath sizes its chain from the same limit,
// so the two must change together.
constexpr int kMaxDepth = 64;

bool Grow(void** data, int64_t needed, int64_t* capacity, size_t unit)
{
    if (needed <= *capacity)
        return true;
    // Room for twice the need: asking for 3 gives 6. On failure the old block and capacity remain
    // valid.
    const int64_t next = needed * 2;
    void* grown = std::realloc(*data, static_cast<size_t>(next) * unit);
    if (grown == nullptr)
        return false;
    *data = grown;
    *capacity = next;
    return true;
}

int32_t AddEntry(const char* name, int32_t parent, bool isDir, uint32_t size)
{
    int64_t capacity = s_capacity;
    int64_t namesCapacity = s_namesCapacity;
    const size_t nameLength = std::strlen(name) + 1;
    if (!Grow(reinterpret_cast<void**>(&s_entries), s_count + 1, &capacity, sizeof(Entry)) ||
        !Grow(reinterpret_cast<void**>(&s_names), s_namesSize + nameLength, &namesCapacity, 1))
        return -1;
    // Written back only when both blocks have grown. If the second fails, the count is unchanged
    // and the entry capacity is merely understated, which costs another realloc later.
    s_capacity = static_cast<int32_t>(capacity);
    s_namesCapacity = static_cast<uint32_t>(namesCapacity);
    std::memcpy(s_names + s_namesSize, name, nameLength);
    // An end of index + 1 is final for a file; for a directory it is a placeholder until its walk
    // finishes.
    s_entries[s_count] = Entry{s_namesSize, parent, s_count + 1, size, isDir};
    s_namesSize += static_cast<uint32_t>(nameLength);
    return s_count++;
}

int CompareNames(const void* a, const void* b)
{
    const char* x = *static_cast<char* const*>(a);
    const char* y = *static_cast<char* const*>(b);
    const int folded = strcasecmp(x, y);
    // Names that differ only in case are ordered by their bytes, so the result does not depend on
    // the order readdir gives. "README" sorts before "readme", and a lookup of either finds
    // "README".
    return folded != 0 ? folded : std::strcmp(x, y);
}

// The sorted names in `dir`, in one malloc'd block; false when unreadable.
bool ReadNames(const char* dir, char*** names, int* count)
{
    DIR* d = opendir(dir);
    if (d == nullptr)
        return false;
    char** list = nullptr;
    int n = 0;
    int capacity = 0;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (n == capacity) {
            capacity = capacity == 0 ? 16 : capacity * 2;
            auto** grown = static_cast<char**>(std::realloc(list, sizeof(char*) * static_cast<size_t>(capacity)));
            if (grown == nullptr)
                break;
            list = grown;
        }
        list[n] = strdup(e->d_name);
        if (list[n] != nullptr)
            ++n;
    }
    // The directory is closed before its children are walked, so deep trees do not pile up open
    // descriptors.
    closedir(d);
    if (n > 0)
        std::qsort(list, static_cast<size_t>(n), sizeof(char*), CompareNames);
    *names = list;
    *count = n;
    return true;
}

void FreeNames(char** names, int count)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void Walk(const char* dir, int32_t parent, DirId* stack, int depth);

// Adds one directory child, following a link only when its target stays inside.
void AddChild(const char* dir, const char* name, int32_t parent, DirId* stack, int depth)
{
    // A '\' would read as a separator on the disc, so such a name cannot be named.
    if (std::strchr(name, '\\') != nullptr)
        return;
    // Hidden only directly under the root; a file of the same name deeper down is listed like the
    // rest.
    if (parent == 0 && strcasecmp(name, kIdentityFile) == 0)
        return;
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof(path), "%s/%s", dir, name) >= static_cast<int>(sizeof(path)))
        return;
    struct stat st;
    // lstat shows the link itself. Once the target is known to lie inside the root, st is replaced
    // by the target's data, so the entry takes the link's name but the target's type and size. A
    // broken link fails in realpath.
    if (lstat(path, &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        if (realpath(path, target) == nullptr || !InsideRoot(target) || stat(target, &st) != 0)
            return;
    }
    if (S_ISREG(st.st_mode)) {
        if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
            OSReport("disc: %s is too large for a disc file\n", path);
            return;
        }
        AddEntry(name, parent, false, static_cast<uint32_t>(st.st_size));
    } else if (S_ISDIR(st.st_mode)) {
        // Only directories on the current path are compared, so two links to one directory are
        // both listed, while a link to an ancestor is refused. An inode number is unique only
        // within its device, hence both fields.
        for (int i = 0; i < depth; ++i) {
            if (stack[i].dev == st.st_dev && stack[i].ino == st.st_ino)
                return; // a link back to a directory being walked
        }
        if (depth == kMaxDepth)
            return;
        const int32_t index = AddEntry(name, parent, true, 0);
        if (index < 0)
            return;
        stack[depth] = DirId{st.st_dev, st.st_ino};
        Walk(path, index, stack, depth + 1);
        // Indexed afresh, because the walk may have moved s_entries.
        s_entries[index].end = s_count;
    }
}

void Walk(const char* dir, int32_t parent, DirId* stack, int depth)
{
    char** names = nullptr;
    int count = 0;
    // An unreadable directory stays in the table as an empty one.
    if (!ReadNames(dir, &names, &count))
        return;
    for (int i = 0; i < count; ++i)
        AddChild(dir, names[i], parent, stack, depth);
    FreeNames(names, count);
}

// Among the children of `dir`, the first whose name matches [name, name + length) in any case.
int32_t FindChild(int32_t dir, const char* name, size_t length)
{
    // Hops over subtrees: with a child at 1 whose end is 4, the next child tried is 4.
    for (int32_t i = dir + 1; i < s_entries[dir].end; i = s_entries[i].end) {
        const char* candidate = s_names + s_entries[i].nameOffset;
        // The length test is needed because strncasecmp alone would let "map" match "maps".
        if (std::strlen(candidate) == length && strncasecmp(candidate, name, length) == 0)
            return i;
    }
    return -1;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace

void Clear()
{
    std::free(s_entries);
    std::free(s_names);
    s_entries = nullptr;
    s_names = nullptr;
    s_count = s_capacity = 0;
    s_namesSize = s_namesCapacity = 0;
    s_root[0] = '\0';
}

bool Build(const char* root)
{
    // Clearing first means that a failed build leaves an empty table, in which Lookup finds
    // nothing.
    Clear();
    struct stat st;
    if (std::strlen(root) >= sizeof(s_root) || stat(root, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Must be set before the walk, since InsideRoot checks link targets against it.
    std::strcpy(s_root, root);
    DirId stack[kMaxDepth];
    stack[0] = DirId{st.st_dev, st.st_ino};
    if (AddEntry("", -1, true, 0) < 0)
        return false;
    Walk(root, 0, stack, 1);
    s_entries[0].end = s_count;
    return true;
}

int32_t Count() { return s_count; }

const Entry& Get(int32_t index)
{
    OS_ASSERT(index >= 0 && index < s_count);
    return s_entries[index];
}

const char* Name(int32_t index) { return s_names + Get(index).nameOffset; }

// Walks the path one component at a time from the root. An empty path or bare separators give
// entry 0.
int32_t Lookup(const char* path)
{
    if (s_count == 0 || path == nullptr)
        return -1;
    int32_t current = 0;
    const char* p = path;
    while (*p != '\0') {
        while (IsSeparator(*p))
            ++p;
        const char* start = p;
        while (*p != '\0' && !IsSeparator(*p))
            ++p;
        const size_t length = static_cast<size_t>(p - start);
        // Repeated or trailing separators and "." leave the current entry as it is, so "a//b/"
        // resolves like "a/b".
        if (length == 0 || (length == 1 && start[0] == '.'))
            continue;
        // A file may end a path but not have a further component after it, not even "..".
        if (!s_entries[current].isDir)
            return -1;
        if (length == 2 && start[0] == '.' && start[1] == '.') {
            if (current == 0)
                return -1; // above the disc root
            current = s_entries[current].parent;
            continue;
        }
        current = FindChild(current, start, length);
        if (current < 0)
            return -1;
    }
    return current;
}

bool HostPath(int32_t index, char* out, size_t size)
{
    // Collect the chain of names from the entry up to the root, then write it root first.
    int32_t chain[kMaxDepth + 1];
    int depth = 0;
    // Stops at entry 0, whose name is empty; s_root stands in for it.
    for (int32_t i = index; i > 0; i = s_entries[i].parent) {
        if (depth == kMaxDepth + 1)
            return false;
        chain[depth++] = i;
    }
    // snprintf returns the length it needed, not what it wrote, so a cut path shows as used >=
    // size. The loop stops there, before size - used could wrap.
    size_t used = static_cast<size_t>(std::snprintf(out, size, "%s", s_root));
    for (int d = depth - 1; d >= 0 && used < size; --d)
        used += static_cast<size_t>(std::snprintf(out + used, size - used, "/%s", Name(chain[d])));
    return used < size;
}

bool InsideRoot(const char* hostPath)
{
    if (s_root[0] == '\0')
        return false;
    // The host root "/" holds everything; otherwise the root must be followed by a separator or the end.
    const size_t rootLength = std::strcmp(s_root, "/") == 0 ? 0 : std::strlen(s_root);
    // The character after the prefix matters: with root "/data/disc", "/data/disc2/x" shares the
    // prefix but goes on with '2', and is outside.
    return std::strncmp(hostPath, s_root, rootLength) == 0 &&
           (hostPath[rootLength] == '\0' || hostPath[rootLength] == '/');
}

} // namespace dvd_table
