// Runs a fuzz entry point without libFuzzer: every file of the seed folders given on the command
// line, then a fixed number of deterministic mutations of them (byte flips, cuts, repeats), so
// that the parsers meet broken input in every ordinary build and under the sanitizers.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Loads all seed files into memory, feeds each one unchanged to the entry point, then feeds it
// edited copies. Each round edits its own copy, so edits never build up across rounds and the
// seeds stay as read. The entry point's return value is ignored: a failed check is expected to end
// the process, so the count printed at the end is reached only when all inputs came through.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(argv[i], ec)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(argv[i], ec))
                if (e.is_regular_file()) files.push_back(e.path());
        } else if (std::filesystem::is_regular_file(argv[i], ec)) {
            files.emplace_back(argv[i]);
        }
        // Folders are walked in no fixed order. Sorting gives each seed a stable index, so the
        // same random number picks the same seed in the next run.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
    }
    // One empty seed keeps the modulo by seeds.size() below from dividing by zero.
    if (seeds.empty()) seeds.emplace_back();
    std::mt19937 rng(57);
    std::size_t runs = 0;
    for (const auto& s : seeds) {
        LLVMFuzzerTestOneInput(s.data(), s.size());
        ++runs;
    }
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> d = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 5) {
                case 0:
                    if (!d.empty())
                        d[rng() % d.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                    break;
                case 1:
                    if (!d.empty()) d[rng() % d.size()] = static_cast<std::uint8_t>(rng());
                    break;
                case 2:
                    // The new length is 0 to size - 1, so a cut can leave nothing; that is why the
                    // other edits check for empty data.
                    if (!d.empty()) d.resize(rng() % d.size());
                    break;
                case 3:
                    d.insert(
                        d.begin() + static_cast<std::ptrdiff_t>(d.empty() ? 0 : rng() % d.size()),
                        static_cast<std::uint8_t>(rng()));
                    break;
                default:
                    if (!d.empty() && d.size() < 1 << 20) {
                        // With 10 bytes and a = 7, n is 1 to 3, so the chunk ends inside the data.
                        const std::size_t a = rng() % d.size(),
                                          n = 1 + rng() % std::min<std::size_t>(64, d.size() - a);
                        // Copied out first, because a vector must not be given a range of itself
                        // to insert.
                        std::vector<std::uint8_t> chunk(
                            d.begin() + static_cast<std::ptrdiff_t>(a),
                            d.begin() + static_cast<std::ptrdiff_t>(a + n));
                        d.insert(d.begin() + static_cast<std::ptrdiff_t>(rng() % d.size()),
                                 chunk.begin(), chunk.end());
                    }
            }
        }
        LLVMFuzzerTestOneInput(d.data(), d.size());
        ++runs;
    }
    std::printf("%zu inputs replayed\n", runs);
    return 0;
}
