// Writes the seed corpora into DIR/findtext_fuzz/ and DIR/scanfile_fuzz/, one
// file a seed, named for its case. The build runs it; the seeds are not kept
// in the source tree.
//
//     make_fuzz_seeds DIR
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/seeds.h"

namespace {

bool make_folder(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool write_seed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string findtext = root + "/findtext_fuzz";
    const std::string scanfile = root + "/scanfile_fuzz";
    bool ok = make_folder(root) && make_folder(findtext) && make_folder(scanfile);
    for (const FindTextSeed& seed : findtext_seeds()) ok = ok && write_seed(findtext, seed.name, seed.input);
    for (const ScanFileSeed& seed : scanfile_seeds()) ok = ok && write_seed(scanfile, seed.name, seed.input);
    if (!ok) {
        std::perror(("make_fuzz_seeds: " + root).c_str());
        return 1;
    }
    return 0;
}
