// Writes a stand-in for QBASIC.EXE: an MZ header, filler that holds no "*.TXT"
// of its own, and the default filespec "*.TXT" where it is asked for.
// Never a copy of the real program: every byte is made here.
//
//   make_sample OUT [--size BYTES] [--at POSITION[:TEXT]]... [--none]
//
// Without --at the text "*.TXT" goes in the middle; --none leaves it out.
// POSITION is 1-based, as the program reports positions. Anything else
// (--help, an unknown option, a number that is not one, OUT missing or given
// twice) gets the usage line on stderr and exit code 2, and nothing is
// written: a mistyped option must not become a file of its name.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const long kDefaultSize = 254799;  // about the size of the real program

struct Placement {
    long position;
    std::string text;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: make_sample OUT [--size BYTES] [--at POSITION[:TEXT]]... [--none]\n");
    std::exit(2);
}

// A whole decimal number, or the usage.
long number_or_usage(const std::string& text) {
    if (text.empty() || text[0] < '0' || text[0] > '9') usage();  // strtol would take a sign or a blank
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') usage();
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') usage();
    const char* out = argv[1];
    long size = kDefaultSize;
    bool none = false;
    std::vector<Placement> placements;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc) {
            size = number_or_usage(argv[++i]);
        } else if (arg == "--none") {
            none = true;
        } else if (arg == "--at" && i + 1 < argc) {
            std::string placement = argv[++i];
            size_t colon = placement.find(':');
            Placement p{number_or_usage(placement.substr(0, colon)),
                        colon == std::string::npos ? "*.TXT" : placement.substr(colon + 1)};
            placements.push_back(p);
        } else {
            usage();
        }
    }
    if (placements.empty() && !none) placements.push_back({size / 2 + 1, "*.TXT"});

    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    // Deterministic filler; '*' never occurs in it, so no stray match can appear.
    unsigned long state = 0x2545F491UL;
    for (auto& b : bytes) {
        state = state * 1103515245UL + 12345UL;
        unsigned char c = static_cast<unsigned char>(state >> 16);
        b = c == '*' ? 0 : c;
    }
    // The MZ header's length fields: bytes in the last 512-byte page, pages in all.
    const unsigned last_page = static_cast<unsigned>(size % 512);
    const unsigned pages = static_cast<unsigned>((size + 511) / 512);
    const unsigned char header[] = {'M',
                                    'Z',
                                    static_cast<unsigned char>(last_page & 0xFF),
                                    static_cast<unsigned char>(last_page >> 8),
                                    static_cast<unsigned char>(pages & 0xFF),
                                    static_cast<unsigned char>(pages >> 8),
                                    0x00,
                                    0x00,
                                    0x20,
                                    0x00};
    for (size_t i = 0; i < sizeof header && i < bytes.size(); ++i) bytes[i] = header[i];
    for (const Placement& p : placements) {
        if (p.position < 1 || p.position - 1 + static_cast<long>(p.text.size()) > size) {
            std::fprintf(stderr, "make_sample: %s at %ld does not fit in %ld bytes\n", p.text.c_str(), p.position,
                         size);
            return 2;
        }
        std::memcpy(&bytes[static_cast<size_t>(p.position - 1)], p.text.data(), p.text.size());
    }

    FILE* f = std::fopen(out, "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(out);
        return 1;
    }
    return 0;
}
