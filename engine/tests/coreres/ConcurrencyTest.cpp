/*
 * Exercises CoreRes's process-wide state from several threads at once. One test parks a lookup
 * inside translator construction by means of a gate factory and checks that a second thread still
 * gets answers from the unchanged settings; the other runs reader threads against a writer that
 * keeps changing language, branding and alias. Worker threads hand their findings back through
 * futures or an atomic counter, and the main thread does the asserting.
 */
#include "coreres/CoreResFixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using qx::coreres::CoreRes;

namespace {

// An upper limit for the timed waits, not a delay: each returns as soon as its condition holds.
const auto kPatience = std::chrono::seconds(30);

// The system factory, except that building a translator for a map whose
// APPALIAS is "MANAGER" announces itself and waits for the test to let it go.
class GateFactory : public qx::translator::ITranslatorFactory {
  public:
    std::shared_ptr<qx::translator::ITranslator> create(const std::wstring& language,
                                                        const CoreRes::KeyMap& configuration) override
    {
        // find() is needed because the map is const, and it also lets a map without an alias pass
        // ungated.
        const auto alias = configuration.find(L"APPALIAS");
        if (alias != configuration.end() && alias->second == L"MANAGER") {
            std::unique_lock<std::mutex> lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            // Waiting releases the mutex, so waitEntered() and open() can take it meanwhile. The
            // predicate copes with spurious wakeups and with a gate opened earlier. The result is
            // ignored: after a timeout the translator is built all the same.
            changed_.wait_for(lock, kPatience, [this] { return open_; });
        }
        return qx::translator::TranslatorFactory().create(language, configuration);
    }

    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // entered_ is never cleared, so a call that comes after the announcement returns true at
        // once; false means the time ran out.
        return changed_.wait_for(lock, kPatience, [this] { return entered_; });
    }

    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

} // namespace

// While one thread is inside a lookup with APPALIAS temporarily "MANAGER",
// another thread still sees the application's own settings and is not held up.
TEST_F(CoreResTest, TemporaryTagIsInvisibleToOtherThreads)
{
    auto gate = std::make_shared<GateFactory>();
    CoreRes::setTranslatorFactory(gate);
    CoreRes::setBranding(L"LOCKVANEBRELLON");
    tag(L"APPALIAS", L"BACKUP");

    // launch::async forces a thread of its own. A deferred task would not start before get(), and
    // waitEntered() below would time out.
    std::future<std::wstring> manager = std::async(
        std::launch::async, [] { return CoreRes::translate(L"APPLICATION_NAME", L"APPALIAS", L"MANAGER"); });
    ASSERT_TRUE(gate->waitEntered());

    std::future<std::vector<std::wstring>> other = std::async(std::launch::async, [] {
        return std::vector<std::wstring>{
            CoreRes::getMetaTag(L"APPALIAS"), CoreRes::translate(L"APPLICATION_NAME"),
            CoreRes::translate(L"QX_PRODUCT_ID"), CoreRes::createDefaultKeys()[L"APPALIAS"]};
    });
    // Must come before open(): the answer only counts if it arrives while the manager lookup is
    // still parked.
    const bool answered = other.wait_for(kPatience) == std::future_status::ready;
    // Opened before the assertion, because a failing ASSERT returns and the destructor of
    // `manager` then waits for its thread to finish.
    gate->open();
    ASSERT_TRUE(answered) << "a reader waited for another thread's lookup";
    EXPECT_EQ(other.get(),
              (std::vector<std::wstring>{L"BACKUP", L"RunBrellonGatewell_Mac.app", L"70", L"BACKUP"}));
    EXPECT_EQ(manager.get(), L"BrellonGatewell_Manager.app");
    EXPECT_EQ(CoreRes::getMetaTag(L"APPALIAS"), L"BACKUP");
}

// Lookups on many threads while another changes the language, the product
// line and the alias: each answer is one that a single consistent state
// gives, never a mix (and the thread sanitizer sees no race).
TEST_F(CoreResTest, ConcurrentLookupsWhileTheStateChanges)
{
    // Two brandings times two aliases give four product names. The manager names below number two,
    // since those lookups fix the alias themselves and only the branding varies.
    const std::set<std::wstring> productNames{L"Brellon Gatewell", L"Brellon Gatewell Manager",
                                              L"NIMRA Backup", L"NIMRA Backup Manager"};
    const std::set<std::wstring> managerNames{L"BrellonGatewell_Manager.app", L"NIMRA_Backup_Manager.app"};
    CoreRes::setBranding(L"LOCKVANEBRELLON");
    tag(L"APPALIAS", L"BACKUP");

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread writer([&] {
        const wchar_t* languages[] = {L"fr", L"GE", L"ja_JP", L"xx_XX", L"en_US"};
        for (int i = 0; i < 200 && !stop; ++i) {
            // These are three separate calls, so readers may also meet the states in between, such
            // as the new language with the old branding. The expected sets allow for those too.
            CoreRes::setLanguage(languages[i % 5]);
            CoreRes::setBranding(i % 2 ? L"NIMRA" : L"LOCKVANEBRELLON");
            // Calls setMetaTag directly because tag() would change the fixture's tags_ from this
            // thread; APPALIAS is already recorded there by the call above.
            CoreRes::setMetaTag(L"APPALIAS", i % 3 ? L"BACKUP" : L"MANAGER");
        }
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it; the rest is captured by reference and
        // outlives the threads, which are joined below.
        readers.emplace_back([&, t] {
            for (int i = 0; i < 150; ++i) {
                if (productNames.count(CoreRes::translate(L"PRODUCTNAME")) == 0) {
                    ++bad;
                }
                if (managerNames.count(CoreRes::translate(L"APPLICATION_NAME", L"APPALIAS", L"MANAGER")) ==
                    0) {
                    ++bad;
                }
                if (CoreRes::translate(L"APP_BACKUP_PATH") != L"FILES" ||
                    CoreRes::getLocalizedPath(L"APP_REVISIONS_PATH").string() != ".FILES") {
                    ++bad;
                }
                if (t == 0) {
                    const std::wstring branding = CoreRes::getBranding();
                    const std::string code = CoreRes::getDefaultItemCode();
                    // Branding and code come from separate lookups with a possible change between
                    // them, so they are not compared with each other. Either code is valid alone:
                    // empty for LOCKVANEBRELLON, I1001337 for NIMRA.
                    if (branding.empty() || (code != "" && code != "I1001337") ||
                        CoreRes::getUnknownValue() != L"@@__UNKNOWN__@@" || CoreRes::getLanguage().empty()) {
                        ++bad;
                    }
                }
            }
        });
    }
    for (std::thread& r : readers) {
        r.join();
    }
    // Set only after the readers are joined, so the writer keeps going beside them for up to 200
    // rounds.
    stop = true;
    writer.join();
    EXPECT_EQ(bad.load(), 0);
}
