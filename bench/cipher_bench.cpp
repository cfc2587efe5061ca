// Throughput of the cipher file operations on a 64 MiB file, side by side
// with OpenSSL's own AES-128-CBC on the same data in the same run:
//  - in memory (the cipher alone, the bound the file operations approach),
//  - file to file through the same stdio calls and buffer size (the cipher
//    plus the same reading and writing, without the component's work).
// The summary prints each file operation's ratio to both.

#include "cipher/txaes.h"
#include "common/open_values.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ps::cipher::TXAes;

// 64 shifted left by 20 is 67,108,864 bytes, a whole number of both kChunk slices and 16-byte AES
// blocks, so CBC without padding covers the file exactly.
constexpr std::size_t kFileSize = std::size_t{64} << 20;
// The reference loop reads the 64 MiB file in 1024 slices of this size.
constexpr std::size_t kChunk = 64 * 1024;

// One set of paths and data shared by every benchmark. prepare fills it once before any run, and
// main removes the directory at the end.
struct Workspace {
    fs::path directory;
    fs::path plainFile;
    fs::path cipherFile;
    fs::path outputFile;
    std::vector<std::uint8_t> plain;
    // 16 bytes is the AES-128 key size; every byte is the same value.
    std::vector<std::uint8_t> key = std::vector<std::uint8_t>(16, ps::open_values::kFirmwareKeyByte);
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

// Returns true only if every byte was written and the close succeeded; the stream is closed even
// after a short write.
bool writeWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    return std::fclose(stream) == 0 && written;
}

// On any failure it prints the reason and returns false, and main then runs no benchmark.
bool prepare() {
    Workspace& space = workspace();
    // The process id in the directory name keeps concurrent runs from sharing files.
    space.directory = fs::temp_directory_path() / ("ps_cipher_bench_" + std::to_string(::getpid()));
    std::error_code error;
    fs::create_directories(space.directory, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", space.directory.c_str(), error.message().c_str());
        return false;
    }
    space.plainFile = space.directory / "plain.bin";
    space.cipherFile = space.directory / "cipher.sfw";
    space.outputFile = space.directory / "output.bin";
    space.plain.resize(kFileSize);
    // A fixed seed gives identical plain data in every run, so results compare across runs.
    std::mt19937_64 generator(1);
    // Each 64-bit word fills 8 bytes, lowest byte first; kFileSize is a multiple of 8, so the last
    // word ends exactly at the end of the buffer.
    for (std::size_t index = 0; index < kFileSize; index += 8) {
        const std::uint64_t word = generator();
        for (std::size_t byte = 0; byte < 8; ++byte) {
            space.plain[index + byte] = static_cast<std::uint8_t>(word >> (8 * byte));
        }
    }
    if (!writeWhole(space.plainFile, space.plain)) {
        std::fprintf(stderr, "cannot write %s\n", space.plainFile.c_str());
        return false;
    }
    TXAes aes;
    // The encrypted file that all decryption benchmarks read is made by the component itself.
    if (!aes.AESEncFile(space.plainFile, space.cipherFile, space.key.data())) {
        std::fprintf(stderr, "cannot encrypt %s\n", space.plainFile.c_str());
        return false;
    }
    return true;
}

struct CipherContext {
    explicit CipherContext(bool encrypt) : context(EVP_CIPHER_CTX_new()) {
        const std::uint8_t* vector = ps::open_values::kFileInitialVector.data();
        // ready is true only if the context was allocated, set up for AES-128-CBC with the
        // workspace key and the file initial vector, and had padding turned off.
        ready = context != nullptr &&
                EVP_CipherInit_ex2(context, EVP_aes_128_cbc(), workspace().key.data(), vector, encrypt ? 1 : 0,
                                   nullptr) == 1 &&
                EVP_CIPHER_CTX_set_padding(context, 0) == 1;
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(context); }
    // Not copyable, because a copy would free the same context twice.
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;

    // Succeeds only if OpenSSL reports success and wrote exactly length bytes. With padding off
    // and whole blocks, CBC holds nothing back, and the int cast needs length to stay within
    // INT_MAX.
    bool update(const std::uint8_t* input, std::uint8_t* output, std::size_t length) {
        int written = 0;
        return EVP_CipherUpdate(context, output, &written, input, static_cast<int>(length)) == 1 &&
               written == static_cast<int>(length);
    }

    EVP_CIPHER_CTX* context;
    bool ready = false;
};

// Counts the whole file once per iteration; for example, 10 iterations record 640 MiB.
void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

// Each iteration overwrites outputFile. The first failure ends the benchmark with an error, so
// RatioReporter leaves its rate out.
void BM_AESEncFile(benchmark::State& state) {
    TXAes aes;
    for (auto _ : state) {
        if (!aes.AESEncFile(workspace().plainFile, workspace().outputFile, workspace().key.data())) {
            state.SkipWithError("AESEncFile failed");
            break;
        }
    }
    setBytes(state);
}

void BM_AESDecFile(benchmark::State& state) {
    TXAes aes;
    for (auto _ : state) {
        // Any status other than kDecFileOk counts as a failure.
        if (aes.AESDecFile(workspace().cipherFile, workspace().outputFile, workspace().key.data()) !=
            ps::cipher::kDecFileOk) {
            state.SkipWithError("AESDecFile failed");
            break;
        }
    }
    setBytes(state);
}

void opensslInMemory(benchmark::State& state, bool encrypt) {
    std::vector<std::uint8_t> output(kFileSize);
    for (auto _ : state) {
        // A fresh context in each iteration restarts the chain from the initial vector, as each
        // file operation starts anew.
        CipherContext cipher(encrypt);
        if (!cipher.ready || !cipher.update(workspace().plain.data(), output.data(), kFileSize)) {
            state.SkipWithError("OpenSSL CBC failed");
            break;
        }
        // These keep the compiler from dropping the encryption whose output is never read.
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

// The same data as the file operations read, in the same slices, through
// the same stdio calls; no header, no component.
bool opensslFileToFile(const fs::path& source, const fs::path& destination, bool encrypt) {
    CipherContext cipher(encrypt);
    std::FILE* input = std::fopen(source.c_str(), "rb");
    // w+b creates outputFile or truncates it.
    std::FILE* output = std::fopen(destination.c_str(), "w+b");
    bool good = cipher.ready && input != nullptr && output != nullptr;
    const auto buffer = std::make_unique<std::uint8_t[]>(kChunk);
    std::size_t remaining = kFileSize;
    while (good && remaining > 0) {
        const std::size_t wanted = std::min(kChunk, remaining);
        // The slice is encrypted in place. The loop stops at the first short read, failed update
        // or short write.
        good = std::fread(buffer.get(), 1, wanted, input) == wanted && cipher.update(buffer.get(), buffer.get(), wanted) &&
               std::fwrite(buffer.get(), 1, wanted, output) == wanted;
        // remaining still drops after a failure, but good is already false, so the loop ends
        // anyway.
        remaining -= wanted;
    }
    // Each file that was opened is closed, and a failed close also makes the result false.
    if (input != nullptr && std::fclose(input) != 0) {
        good = false;
    }
    if (output != nullptr && std::fclose(output) != 0) {
        good = false;
    }
    return good;
}

void opensslFiles(benchmark::State& state, bool encrypt) {
    // Encryption reads the plain file and decryption reads the component's encrypted file.
    const fs::path& source = encrypt ? workspace().plainFile : workspace().cipherFile;
    for (auto _ : state) {
        if (!opensslFileToFile(source, workspace().outputFile, encrypt)) {
            state.SkipWithError("OpenSSL file to file failed");
            break;
        }
    }
    setBytes(state);
}

void BM_OpenSslCbcEncryptInMemory(benchmark::State& state) { opensslInMemory(state, true); }
void BM_OpenSslCbcDecryptInMemory(benchmark::State& state) { opensslInMemory(state, false); }
void BM_OpenSslCbcEncryptFileToFile(benchmark::State& state) { opensslFiles(state, true); }
void BM_OpenSslCbcDecryptFileToFile(benchmark::State& state) { opensslFiles(state, false); }

// UseRealTime measures wall-clock time, which includes file system waits that CPU time would miss.
BENCHMARK(BM_AESEncFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSslCbcEncryptInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSslCbcEncryptFileToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AESDecFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSslCbcDecryptInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSslCbcDecryptFileToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints as usual and keeps each benchmark's bytes per second for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only iteration runs without error that carry bytes_per_second, converted to MiB/s by
    // dividing by 1,048,576. Aggregates are skipped, and with repetitions the last run's rate is
    // kept.
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            const auto counter = run.counters.find("bytes_per_second");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && counter != run.counters.end()) {
                mebibytesPerSecond[run.run_name.function_name] = counter->second.value / (1024.0 * 1024.0);
            }
        }
    }
    // Keyed by the benchmark function's name, which the summary rows look up.
    std::map<std::string, double> mebibytesPerSecond;
};

// A rate of 0 means the benchmark did not run (filtered out or failed).
void printSummary(const RatioReporter& reporter) {
    const auto rate = [&](const char* name) {
        const auto found = reporter.mebibytesPerSecond.find(name);
        return found == reporter.mebibytesPerSecond.end() ? 0.0 : found->second;
    };
    // A zero reference gives 0 instead of dividing by zero; for example, 900 against 1000 MiB/s
    // gives 0.90.
    const auto ratio = [](double ours, double reference) { return reference > 0.0 ? ours / reference : 0.0; };
    std::printf("\n64 MiB file, AES-128, MiB/s      component   OpenSSL CBC in memory  ratio   "
                "OpenSSL CBC file to file  ratio\n");
    const struct {
        const char* label;
        const char* ours;
        const char* memory;
        const char* files;
    } rows[] = {
        {"AESEncFile", "BM_AESEncFile", "BM_OpenSslCbcEncryptInMemory", "BM_OpenSslCbcEncryptFileToFile"},
        {"AESDecFile", "BM_AESDecFile", "BM_OpenSslCbcDecryptInMemory", "BM_OpenSslCbcDecryptFileToFile"},
    };
    for (const auto& row : rows) {
        // One row per operation: the component's rate, then each OpenSSL rate followed by the
        // component's ratio to it.
        std::printf("%-32s %9.0f   %21.0f  %5.2f   %24.0f  %5.2f\n", row.label, rate(row.ours), rate(row.memory),
                    ratio(rate(row.ours), rate(row.memory)), rate(row.files),
                    ratio(rate(row.ours), rate(row.files)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unrecognised arguments stop the program with status 1 before any file is created.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Without prepared data no benchmark runs and the status stays 1.
    const bool prepared = prepare();
    int status = 1;
    if (prepared) {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        printSummary(reporter);
        status = 0;
    }
    // Shutdown and the directory removal run whether or not preparation succeeded. The error_code
    // overload reports a failure to remove instead of throwing.
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(workspace().directory, error);
    if (error) {
        std::fprintf(stderr, "cannot remove %s: %s\n", workspace().directory.c_str(), error.message().c_str());
    }
    return status;
}
