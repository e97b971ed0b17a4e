// Throughput of the engine's chunk cipher (Cypher over AES128CryptoAlgorithm,
// one 16-byte chunk per call, as the enciphered streams use it) against
// OpenSSL's EVP AES-128-ECB over the same 256 MiB in the same run.
#include "dao/Cypher.h"
#include "encrypt/AES128CryptoAlgorithm.h"

#include <benchmark/benchmark.h>
#include <boost/bind/bind.hpp>
#include <boost/shared_ptr.hpp>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Both loops step through the buffer without handling a tail, so this size must stay a multiple of
// the cipher's chunk and of the 16384-byte block: 268435456 bytes make 16384 such blocks exactly.
// The throughput line in main repeats the size as 256.0, so change the two together.
const std::size_t DATA_SIZE = 256u << 20;
const std::string KEY = "0123456789abcdef";

std::vector<unsigned char>& data()
{
    // Allocated and filled on the first call, which both benchmarks make before their timed loop,
    // so that cost stays out of the measurement. Both encrypt in place, so each pass works on the
    // output of the one before.
    static std::vector<unsigned char> bytes(DATA_SIZE, 0x5a);
    return bytes;
}

void BM_Cypher(benchmark::State& state)
{
    // The cast to this type picks the overload taking a pointer and a length; bind cannot choose
    // among overloads by itself.
    typedef void (qx::encrypt::AES128CryptoAlgorithm::*InPlace)(unsigned char*, unsigned long);
    using namespace boost::placeholders;
    // Each bind stores a copy of this pointer, so the algorithm lives as long as the functions
    // made from it.
    boost::shared_ptr<qx::encrypt::AES128CryptoAlgorithm> aes(new qx::encrypt::AES128CryptoAlgorithm(KEY));
    qx::dao::Cypher cypher(
        boost::bind(static_cast<InPlace>(&qx::encrypt::AES128CryptoAlgorithm::crypt), aes, _1, _2),
        boost::bind(static_cast<InPlace>(&qx::encrypt::AES128CryptoAlgorithm::decrypt), aes, _1, _2),
        aes->getChunkSize());
    const qx::dao::ICypher::ChunkFunction encrypt = cypher.getEncrypter();
    const unsigned long chunk = cypher.getChunkSize();
    unsigned char* bytes = data().data();
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < DATA_SIZE; offset += chunk)
            encrypt(bytes + offset, chunk);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DATA_SIZE));
}

void BM_OpenSslEvp(benchmark::State& state)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(KEY.data()),
                       nullptr);
    // Without padding the input must be whole 16-byte blocks. 16384 is 1024 of them, so nothing
    // stays pending and no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    unsigned char* bytes = data().data();
    const int block = 16384; // the largest block of `openssl speed`
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < DATA_SIZE; offset += block) {
            int written = 0;
            EVP_EncryptUpdate(ctx, bytes + offset, &written, bytes + offset, block);
        }
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DATA_SIZE));
}

BENCHMARK(BM_Cypher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslEvp)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Other aggregates, such as the median or deviation, are skipped, as they would overwrite
        // the time stored under the same function name.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Indexing inserts 0 for a benchmark that was filtered out, and the check below then drops the
    // ratio.
    const double engine = reporter.m_times["BM_Cypher"];
    const double peer = reporter.m_times["BM_OpenSslEvp"];
    if (engine > 0 && peer > 0) {
        std::printf("ratio AES-128 over 256 MiB: engine / peer = %.2f   (below 1: the engine is faster)\n",
                    engine / peer);
        // Times arrive in milliseconds, the unit set at registration: 128 ms gives 256 / 0.128 =
        // 2000 MiB/s.
        std::printf("engine throughput: %.0f MiB/s\n", 256.0 / (engine / 1000.0));
    }
    return 0;
}
