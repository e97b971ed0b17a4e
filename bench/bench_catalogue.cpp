// The catalogue of enciphered backups: 100k file rows with enciphered names
// inserted in transactions of 1000 rows (what a backup run's batches do),
// then every row looked up by its path with cold id maps (a new driver),
// against the sqlite3 command-line program running the same statements
// (the lookups by enciphered path and the inserts, with the same BLOBs as
// literals) on its own copy of the same schema, in the same run. Both sides
// keep SQLite's defaults (rollback journal, synchronous FULL), so each
// commit reaches the device.
// QX_BENCH_CATALOGUE_NAMES sets the number of rows (100000 by default, 1000
// per folder); QX_BENCH_CATALOGUE_DIR the folder (/tmp by default).
#include "BenchPeer.h"
#include "dao/Cypher.h"
#include "diskfiledao/SQLFileDriver.h"
#include "drivers/ITransaction.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "tools/Md5.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

typedef boost::filesystem::path P;
const long kBatch = 1000;

std::string g_dir;
// CPU seconds of the last sqlite3 run (user and system).
double g_peerCpu = 0;
long g_names = 0;
std::vector<P> g_files;
std::shared_ptr<qx::dao::ICypher> g_cypher;

std::shared_ptr<qx::dao::ICypher> cypher()
{
    auto aes = std::make_shared<qx::encrypt::AES128CryptoAlgorithm>("0123456789abcdef");
    return std::make_shared<qx::dao::Cypher>([aes](unsigned char* p, unsigned long n) { aes->crypt(p, n); },
                                             [aes](unsigned char* p, unsigned long n) { aes->decrypt(p, n); }, 16);
}

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out = "X'";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + "'";
}

// Runs sqlite3 on the database with the script as its input.
void sqlite3(const std::string& database, const std::string& script)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(script.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::execlp("sqlite3", "sqlite3", "-bail", database.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int st = 0;
    struct rusage usage = {};
    ::wait4(pid, &st, 0, &usage);
    g_peerCpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        std::fprintf(stderr, "sqlite3 failed\n");
}

void removeDatabase(const std::string& file)
{
    for (const char* suffix : {"", "-journal"})
        ::unlink((file + suffix).c_str());
}

// The peer's scripts: the schema and root row as the engine makes them,
// then per row the two lookups and the insert the engine runs, in
// transactions of kBatch rows; and the lookups alone.
void writeScripts()
{
    qx::diskfiledao::SQLFileDriver crypt(P(g_dir) / "scratch.db", P(g_dir), g_cypher);
    const std::string md5 = qx::tools::Md5::compute(std::string());
    std::ofstream insert(g_dir + "/insert.sql"), lookup(g_dir + "/lookup.sql");
    insert << "CREATE TABLE folder (id INTEGER NOT NULL PRIMARY KEY, name BLOB NOT NULL, uri BLOB NOT NULL, "
              "parentId INTEGER);\n"
              "CREATE TABLE file (id INTEGER NOT NULL PRIMARY KEY, name BLOB NOT NULL, uri BLOB NOT NULL, "
              "dateModifUtc BLOB, dateModifLocale BLOB, fileSize INTEGER, parentFolderId INTEGER NOT NULL, "
              "dateCreationUtc BLOB, dateAccessUtc BLOB, md5 BLOB);\n"
           << "INSERT INTO folder (name, uri, parentId) VALUES (" << hex(crypt.crypt("/")) << ", "
           << hex(crypt.crypt("/")) << ", -1);\n"
           << "CREATE INDEX IF NOT EXISTS uriIndex ON file(uri);\n";
    long folderId = 1;
    for (long i = 0; i < g_names; ++i) {
        if (i % kBatch == 0)
            insert << "BEGIN IMMEDIATE;\n";
        const P& file = g_files[i];
        const std::string uri = hex(crypt.crypt(crypt.makeLocalPath(file).string()));
        const std::string name = hex(crypt.crypt(file.filename().string()));
        insert << "SELECT id FROM file WHERE uri =" << uri << ";\n"
               << "SELECT id FROM folder WHERE uri =" << uri << ";\n";
        if (i % 1000 == 0) {
            const P folder = file.parent_path();
            if (i == 0) { // FILES itself, once
                insert << "INSERT INTO folder (name, uri, parentId) VALUES (" << hex(crypt.crypt("FILES")) << ", "
                       << hex(crypt.crypt("/FILES")) << ", 1);\n";
                ++folderId;
            }
            insert << "INSERT INTO folder (name, uri, parentId) VALUES (" << hex(crypt.crypt(folder.filename().string()))
                   << ", " << hex(crypt.crypt(crypt.makeLocalPath(folder).string())) << ", 2);\n";
            ++folderId;
        }
        insert << "INSERT INTO file (name, uri, dateModifUtc, dateModifLocale, fileSize, parentFolderId, "
                  "dateCreationUtc, dateAccessUtc, md5 ) VALUES ("
               << name << ", " << uri << ", '20240131T235959', '20240201T005959', '0', " << folderId
               << ", '20240131T235959', '20240131T235959', '" << md5 << "' );\n";
        if (i % kBatch == kBatch - 1 || i == g_names - 1)
            insert << "COMMIT;\n";
        lookup << "SELECT id FROM file WHERE uri =" << uri << ";\n";
    }
    removeDatabase(g_dir + "/scratch.db");
}

void setUp()
{
    const char* namesEnv = std::getenv("QX_BENCH_CATALOGUE_NAMES");
    const char* dirEnv = std::getenv("QX_BENCH_CATALOGUE_DIR");
    g_names = std::max(1000L, namesEnv ? std::atol(namesEnv) : 100000L);
    std::string tmpl = std::string(dirEnv ? dirEnv : "/tmp") + "/qxbench-catalogue-XXXXXX";
    g_dir = ::mkdtemp(&tmpl[0]);
    g_cypher = cypher();
    for (long i = 0; i < g_names; ++i)
        g_files.push_back(P(g_dir) / "FILES" / ("folder" + std::to_string(i / 1000)) /
                          ("Quarterly report " + std::to_string(i) + ".txt"));
    writeScripts();
}

const std::string& engineFile()
{
    static const std::string file = g_dir + "/engine.db";
    return file;
}

const std::string& peerFile()
{
    static const std::string file = g_dir + "/peer.db";
    return file;
}

void engineInsert()
{
    qx::diskfiledao::SQLFileDriver driver(P(engineFile()), P(g_dir), g_cypher);
    for (long i = 0; i < g_names; i += kBatch) {
        const auto transaction = driver.makeTransaction();
        transaction->begin();
        for (long j = i; j < std::min(g_names, i + kBatch); ++j)
            driver.createEmptyFile(g_files[j]);
        transaction->commit();
    }
}

void engineLookup()
{
    qx::diskfiledao::SQLFileDriver driver(P(engineFile()), P(g_dir), g_cypher);
    long long sum = 0;
    for (const P& file : g_files)
        sum += driver.getFileId(file);
    if (sum != static_cast<long long>(g_names) * (g_names + 1) / 2)
        std::fprintf(stderr, "the lookups found other ids\n");
}

void peerInsert()
{
    sqlite3(peerFile(), g_dir + "/insert.sql");
}

void peerLookup()
{
    sqlite3(peerFile(), g_dir + "/lookup.sql");
}

using qx::bench::seconds;

double selfCpu()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The engine's CPU seconds for f.
double engineCpu(const std::function<void()>& f)
{
    const double before = selfCpu();
    f();
    return selfCpu() - before;
}

void BM_EngineInsert(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        removeDatabase(engineFile());
        s.ResumeTiming();
        engineInsert();
    }
}
void BM_Sqlite3Insert(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        removeDatabase(peerFile());
        s.ResumeTiming();
        peerInsert();
    }
}
void BM_EngineLookupColdMaps(benchmark::State& s)
{
    for (auto _ : s)
        engineLookup();
}
void BM_Sqlite3Lookup(benchmark::State& s)
{
    for (auto _ : s)
        peerLookup();
}
BENCHMARK(BM_EngineInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Sqlite3Insert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineLookupColdMaps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Sqlite3Lookup)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved, best of three each, so that a busy moment hurts all alike.
    // Wall time, and CPU time (which a busy machine disturbs less).
    double insert = 1e9, peerIns = 1e9, lookup = 1e9, peerLook = 1e9;
    double insertCpu = 1e9, peerInsCpu = 1e9, lookupCpu = 1e9, peerLookCpu = 1e9;
    for (int i = 0; i < 3; ++i) {
        removeDatabase(engineFile());
        removeDatabase(peerFile());
        double cpu = 0;
        insert = std::min(insert, seconds([&] { cpu = engineCpu(engineInsert); }));
        insertCpu = std::min(insertCpu, cpu);
        peerIns = std::min(peerIns, seconds(peerInsert));
        peerInsCpu = std::min(peerInsCpu, g_peerCpu);
        lookup = std::min(lookup, seconds([&] { cpu = engineCpu(engineLookup); }));
        lookupCpu = std::min(lookupCpu, cpu);
        peerLook = std::min(peerLook, seconds(peerLookup));
        peerLookCpu = std::min(peerLookCpu, g_peerCpu);
    }
    std::printf("rows: %ld in transactions of %ld, in %s\n", g_names, kBatch, g_dir.c_str());
    std::printf("ratio insert: engine / sqlite3 = %.2f   (below 1: the engine is faster)\n", insert / peerIns);
    std::printf("ratio lookup, cold id maps: engine / sqlite3 = %.2f\n", lookup / peerLook);
    std::printf("ratio insert, CPU time: engine / sqlite3 = %.2f\n", insertCpu / peerInsCpu);
    std::printf("ratio lookup, cold id maps, CPU time: engine / sqlite3 = %.2f\n", lookupCpu / peerLookCpu);
    removeDatabase(engineFile());
    removeDatabase(peerFile());
    for (const char* script : {"/insert.sql", "/lookup.sql"})
        ::unlink((g_dir + script).c_str());
    ::rmdir(g_dir.c_str());
    return 0;
}
