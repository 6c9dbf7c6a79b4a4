// A phone book of 10,000 entries: the time to load it from its file and the time to find a number, the
// last in the file being the worst case of the book's linear search.
#include "PhoneBook.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int entries = 10000;

// A scratch data folder with the phone book, removed at exit.
struct BookFolder {
    BookFolder() {
        char pattern[] = "/tmp/cw-stores-bench-XXXXXX";
        root = mkdtemp(pattern);
        std::ofstream file(root + "/phonebook.csv", std::ios::binary);
        file << "\xEF\xBB\xBF";
        for (int i = 0; i < entries; ++i)
            file << "+4930" << 1000000 + i << ";Contact number " << i << ";;https://example.org/" << i
                 << "\r\n";
    }
    ~BookFolder() { std::filesystem::remove_all(root); }
    stores::TStoreFolders Folders() const { return {root + "/", root + "/none/"}; }
    std::string root;
};

const BookFolder& folder() {
    static const BookFolder instance;
    return instance;
}

void BM_LoadPhoneBook(benchmark::State& state) {
    for (auto _ : state) {
        stores::TPhoneBook book(folder().Folders());
        benchmark::DoNotOptimize(book.Items().ItemCount());
    }
}
BENCHMARK(BM_LoadPhoneBook)->Unit(benchmark::kMillisecond);

void BM_LookupNumber(benchmark::State& state) {
    const stores::TPhoneBook book(folder().Folders());
    const std::string last = "+4930" + std::to_string(1000000 + entries - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(book.LookupNumber(last));
}
BENCHMARK(BM_LookupNumber)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
