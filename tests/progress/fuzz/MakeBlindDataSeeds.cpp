// Writes blind-data texts of the forms the mission kinds read, one file each:
//   blind_data_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: blind_data_fuzz_seeds DIR\n");
        return 2;
    }
    const char* const texts[] = {"NONE", "", "3", "3 Cat", "Ring 5 Pot 20", "100 1 2 3", "a b  c", "trailing "};
    int index = 0;
    for (const char* text : texts) {
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(index++), std::ios::binary);
        out << text;
        if (!out)
            return 1;
    }
    return 0;
}
