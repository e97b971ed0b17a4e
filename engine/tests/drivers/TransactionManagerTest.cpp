/*
 * Drives the process-wide transaction manager with fake drivers whose transactions write every
 * step to a shared journal, so a test checks which steps ran, and in what order, by comparing one
 * string. Registered drivers are asked for a transaction when a batch begins, and commit, rollback
 * or closeAll ends the open ones. Failures are injected by naming a step in a driver's failOn
 * before the batch begins. The manager outlives each test, so the fixture empties it before and
 * after. The last test needs no manager: it checks what the abstract driver answers when a
 * subclass leaves its optional methods alone.
 */
#include "drivers/DriverCapabilities.h"
#include "drivers/ITransaction.h"
#include "drivers/TransactionManager.h"
#include "filedao/AbstractFileDriver.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using qx::drivers::DriverCapabilities;
using qx::drivers::FileAttributes;
using qx::drivers::ITransaction;
using qx::drivers::TransactionManager;

namespace {

// What the drivers' transactions did, in order ("A1.begin", "B1.commit", ...).
class Journal {
public:
    // Ends each entry with a space, the last one too. The expected texts include it, and the
    // parsing loop in the threads test needs it to find the end of every entry.
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines += line + " ";
    }
    // Swaps the text out under the lock, which leaves the journal empty: each expectation sees
    // only the steps made since the previous take.
    std::string take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string out;
        out.swap(m_lines);
        return out;
    }

private:
    std::mutex m_mutex;
    std::string m_lines;
};

// Keeps a reference to the journal, so the journal has to outlive each transaction the manager
// still holds.
class RecordingTransaction : public ITransaction {
public:
    // The failing step is copied here. Changing a driver's failOn later affects only the
    // transactions it makes afterwards, not those already open.
    RecordingTransaction(Journal& journal, const std::string& name, const std::string& failOn)
        : m_journal(journal), m_name(name), m_failOn(failOn)
    {
    }
    void begin() override { step("begin"); }
    void rollback() override { step("rollback"); }
    void commit() override { step("commit"); }

private:
    // A failing step is journaled before it throws, marked with "!": with failOn "commit", the
    // first transaction of driver B leaves "B1.commit!". The text thus shows that the step was
    // tried, and which steps came after it.
    void step(const std::string& what)
    {
        if (what == m_failOn) {
            m_journal.add(m_name + "." + what + "!");
            throw std::runtime_error(m_name + " cannot " + what);
        }
        m_journal.add(m_name + "." + what);
    }
    Journal& m_journal;
    std::string m_name;
    std::string m_failOn;
};

// A driver that does nothing but make transactions (when it has them).
class TransactionDriver : public qx::filedao::AbstractFileDriver {
public:
    TransactionDriver(Journal& journal, const std::string& name, bool transactions)
        : m_journal(journal), m_name(name), m_transactions(transactions)
    {
    }

    // The next transaction fails on this step ("begin", "commit", "rollback", "make").
    std::string failOn;

    std::shared_ptr<DriverCapabilities> getCapabilities() const override
    {
        // Only the last flag varies: it tells the manager whether this driver has transactions to
        // offer.
        return std::make_shared<DriverCapabilities>(false, false, false, m_transactions);
    }
    std::shared_ptr<ITransaction> makeTransaction() const override
    {
        // A logic_error, unlike the runtime_error of the injected failures, so asking a driver
        // that has no transactions cannot pass for an expected failure.
        if (!m_transactions)
            throw std::logic_error("Transaction not supported, bad driver");
        if (failOn == "make")
            throw std::runtime_error(m_name + " cannot make a transaction");
        // Numbers the transactions per driver: A1, then A2. A "make" failure throws before this
        // line and uses up no number.
        const std::string name = m_name + std::to_string(++m_made);
        return std::make_shared<RecordingTransaction>(m_journal, name, failOn);
    }

    // Fixed answers that touch no files, as the tests look only at transactions and at what the
    // base class does by itself.
    bool find(const path&) const override { return false; }
    void stop() override {}
    FileAttributes getFileAttributes(const path&) const override { return FileAttributes(); }
    FileAttributes setFileAttributes(const path&, const FileAttributes& a) override { return a; }
    std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const override { return {}; }
    bool isDirectory(const path&) const override { return false; }
    std::list<path> listDirectory(const path&) const override { return {}; }
    bool isEmpty(const path&) const override { return true; }
    bool isPathEquivalent(const path& a, const path& b) const override { return a == b; }
    bool isPathTargetable(const path&) const override { return true; }
    void preCopyAttributes(const FileAttributes&, const path&, const path&) override {}
    void postCopyAttributes(const FileAttributes&, const path&, const path&) override {}
    bool removeFile(const path&) override { return false; }
    bool removeFolder(const path&) override { return false; }
    void createEmptyFile(const path&) override {}
    void createFolder(const path&) override {}
    bool moveFile(const path&, const path&) override { return false; }
    bool moveFolder(const path&, const path&) override { return false; }

private:
    Journal& m_journal;
    std::string m_name;
    bool m_transactions;
    // Mutable because makeTransaction is const, and atomic so that calls from several threads
    // still give each transaction its own number.
    mutable std::atomic<int> m_made{0};
};

class TransactionManagerTest : public ::testing::Test {
protected:
    // The manager is one object for the whole process, so drivers left by an earlier test would
    // otherwise take part in this one.
    void SetUp() override { manager->closeAll(); }
    // Runs before the journal member is destroyed. Transactions still open are rolled back here,
    // while the journal they write to exists.
    void TearDown() override { manager->closeAll(); }

    std::shared_ptr<TransactionDriver> driver(const std::string& name, bool transactions = true)
    {
        return std::make_shared<TransactionDriver>(journal, name, transactions);
    }

    TransactionManager* manager = TransactionManager::getInstance();
    Journal journal;
};

TEST_F(TransactionManagerTest, IsOneProcessWideManager)
{
    EXPECT_EQ(TransactionManager::getInstance(), manager);
}

TEST_F(TransactionManagerTest, DriversWithoutTransactionsAreIgnored)
{
    manager->registerDriver(driver("Disk", false));
    // makeTransaction throws for this driver, so begin has to pass it over rather than ask it.
    manager->begin();
    EXPECT_EQ(manager->getOpenTransactionCount(), 0u);
    manager->commit();
    manager->rollback();
    EXPECT_EQ(journal.take(), "");
}

TEST_F(TransactionManagerTest, OpensOnePerDriverInRegistrationOrderAndEndsThemInOrder)
{
    const auto a = driver("A"), b = driver("B");
    manager->registerDriver(a);
    manager->registerDriver(driver("Disk", false));
    manager->registerDriver(b);

    manager->begin();
    manager->begin(); // joins the open ones
    EXPECT_EQ(manager->getOpenTransactionCount(), 2u);
    EXPECT_EQ(journal.take(), "A1.begin B1.begin ");
    // Begins are not counted: one commit ends the batch although begin was called twice.
    manager->commit();
    EXPECT_EQ(journal.take(), "A1.commit B1.commit ");
    EXPECT_EQ(manager->getOpenTransactionCount(), 0u);
    manager->commit();
    EXPECT_EQ(journal.take(), "") << "nothing left to commit";

    manager->begin();
    manager->rollback();
    EXPECT_EQ(journal.take(), "A2.begin B2.begin A2.rollback B2.rollback ");

    // A driver that was never registered is ignored, and the registered ones stay.
    manager->unregisterDriver(driver("Stranger"));
    manager->unregisterDriver(a);
    manager->begin();
    manager->commit();
    // B has already made B1 and B2 above, hence B3. A is gone, so it opens nothing.
    EXPECT_EQ(journal.take(), "B3.begin B3.commit ");
}

TEST_F(TransactionManagerTest, ADriverRegisteredTwiceGetsTwoTransactionsAndLeavesAtOnce)
{
    const auto a = driver("A");
    manager->registerDriver(a);
    manager->registerDriver(a);
    manager->begin();
    manager->commit();
    EXPECT_EQ(journal.take(), "A1.begin A2.begin A1.commit A2.commit ");
    // One call removes both registrations. If it removed just one, the next begin would open A3
    // and the count would be 1.
    manager->unregisterDriver(a);
    manager->begin();
    EXPECT_EQ(manager->getOpenTransactionCount(), 0u);
}

TEST_F(TransactionManagerTest, CloseAllRollsBackAndForgetsEveryDriver)
{
    manager->registerDriver(driver("A"));
    manager->registerDriver(driver("B"));
    manager->begin();
    manager->closeAll();
    EXPECT_EQ(journal.take(), "A1.begin B1.begin A1.rollback B1.rollback ");
    manager->begin();
    manager->commit();
    EXPECT_EQ(journal.take(), "") << "no driver is left until drivers register again";
    manager->registerDriver(driver("C"));
    manager->begin();
    EXPECT_EQ(journal.take(), "C1.begin ");
}

TEST_F(TransactionManagerTest, AFailedEndKeepsOnlyTheTransactionsNotYetEnded)
{
    // The failing driver is the middle one of three, so each case shows a transaction ended before
    // the failure, the failing one, and one not reached.
    const struct {
        const char* name;
        const char* failingStep;
        const char* first;
        const char* retry;
    } cases[] = {
        {"commit", "commit", "A1.begin B1.begin C1.begin A1.commit B1.commit! ", "B1.rollback C1.rollback "},
        {"rollback", "rollback", "A1.begin B1.begin C1.begin A1.rollback B1.rollback! ", "B1.rollback! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the drivers of the previous case. The rollback case has to stay last: its B1 can
        // never be rolled back, so closeAll would throw here, and the check after the loop needs
        // that transaction still open.
        manager->closeAll();
        journal.take();
        const auto b = driver("B");
        manager->registerDriver(driver("A"));
        manager->registerDriver(b);
        manager->registerDriver(driver("C"));
        // Set before begin, because a transaction copies the step when it is made.
        b->failOn = c.failingStep;
        manager->begin();
        const bool commit = std::string(c.failingStep) == "commit";
        EXPECT_THROW(commit ? manager->commit() : manager->rollback(), std::runtime_error);
        EXPECT_EQ(journal.take(), c.first);
        // A1 ended and was dropped; B1, which failed, and C1, which was not reached, are both
        // still open.
        EXPECT_EQ(manager->getOpenTransactionCount(), 2u);
        if (commit) {
            // B1 refuses only its commit, so a rollback can still end it and then C1. In the other
            // case B1 fails again and C1 is again not reached.
            manager->rollback();
            EXPECT_EQ(manager->getOpenTransactionCount(), 0u);
        } else {
            EXPECT_THROW(manager->rollback(), std::runtime_error);
        }
        EXPECT_EQ(journal.take(), c.retry);
    }
    // closeAll ends what it can and forgets all, then reports the failure.
    EXPECT_THROW(manager->closeAll(), std::runtime_error);
    EXPECT_EQ(manager->getOpenTransactionCount(), 0u);
}

TEST_F(TransactionManagerTest, AFailedBeginLeavesWhatWasOpenedForTheNextEnd)
{
    // When B1's own begin throws, it already counts as open, so two are left and the rollback
    // includes it. When B cannot make a transaction there is nothing to keep, and only A1 is left.
    // C is not asked in either case, as begin stops at the first failure.
    const struct {
        const char* failingStep;
        const char* afterBegin;
        std::size_t open;
        const char* afterRollback;
    } cases[] = {
        {"begin", "A1.begin B1.begin! ", 2, "A1.rollback B1.rollback "},
        {"make", "A1.begin ", 1, "A1.rollback "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingStep);
        manager->closeAll();
        journal.take();
        const auto b = driver("B");
        b->failOn = c.failingStep;
        manager->registerDriver(driver("A"));
        manager->registerDriver(b);
        manager->registerDriver(driver("C"));
        EXPECT_THROW(manager->begin(), std::runtime_error);
        EXPECT_EQ(journal.take(), c.afterBegin);
        EXPECT_EQ(manager->getOpenTransactionCount(), c.open);
        b->failOn.clear();
        // B could make a transaction now, but a batch that is open takes in no further drivers:
        // the text below shows no new begin.
        manager->begin(); // joins: transactions are open
        manager->rollback();
        EXPECT_EQ(journal.take(), c.afterRollback);
    }
}

// Drivers come and go on some threads while others run batches: every
// transaction that was begun is ended exactly once, and nothing races.
TEST_F(TransactionManagerTest, IsSafeFromSeveralThreads)
{
    // Registered for the whole test, so batches have a transaction to open even when none of the
    // short-lived drivers is there.
    const auto steady = driver("S");
    manager->registerDriver(steady);
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // The closing "_" keeps names apart once the transaction number is added. Without
                // it, transaction 11 of "T1_2" and transaction 1 of "T1_21" would both be
                // "T1_211".
                const auto d = driver("T" + std::to_string(t) + "_" + std::to_string(i) + "_");
                manager->registerDriver(d);
                manager->unregisterDriver(d);
            }
        });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            // An exception leaving a thread's function would end the whole process, so it is
            // turned into a flag that is checked after the joins.
            try {
                for (int i = 0; i < 300; ++i) {
                    manager->begin();
                    (void)manager->getOpenTransactionCount();
                    manager->commit();
                }
            } catch (...) {
                failed = true;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(failed);
    manager->commit();
    EXPECT_EQ(manager->getOpenTransactionCount(), 0u);

    // Every begin has exactly one commit.
    const std::string lines = journal.take();
    // Adds 1 for a begin and takes 1 off for any other step, per transaction. A sum of 0 means one
    // end for each begin.
    std::map<std::string, int> balance;
    std::size_t start = 0;
    // For "S1.begin S1.commit " the first space is at 8, which gives "S1.begin", key "S1", and the
    // next start at 9. Without a space after the last entry, end would be npos, end + 1 would wrap
    // to 0 and the loop would start over.
    while (start < lines.size()) {
        const std::size_t end = lines.find(' ', start);
        const std::string line = lines.substr(start, end - start);
        const std::size_t dot = line.find('.');
        balance[line.substr(0, dot)] += line.substr(dot + 1) == "begin" ? 1 : -1;
        start = end + 1;
    }
    for (const auto& entry : balance)
        EXPECT_EQ(entry.second, 0) << entry.first;
    // An empty journal would satisfy the loop above without checking anything.
    EXPECT_GT(balance.size(), 0u);
}

// TransactionDriver overrides none of the methods called here, so the answers come from the
// abstract class itself.
TEST(AbstractFileDriverTest, RefusesWhatItDoesNotDeclareAndAnswersNoDigest)
{
    Journal journal;
    TransactionDriver plain(journal, "P", false);
    const qx::filedao::AbstractFileDriver::path p("/a"), q("/b");
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"directCopy", [&] { plain.directCopy(p, q); }, "Direct copy not supported, bad driver"},
        {"newInputStream", [&] { plain.newInputStream(p); }, "Streaming not supported, bad driver"},
        {"newOutputStream", [&] { plain.newOutputStream(p, 10, true); },
         "Streaming not supported, bad driver"},
        {"readFromInputStream", [&] { plain.readFromInputStream(p, nullptr); },
         "StreamUser not supported, bad driver"},
        {"writeToOutputStream", [&] { plain.writeToOutputStream(p, nullptr); },
         "StreamUser not supported, bad driver"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << " did not refuse";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    // Digests are treated differently from the calls above: the base class returns a value instead
    // of throwing.
    EXPECT_EQ(plain.getSHA256(p, true), "");
    EXPECT_EQ(plain.getFileMD5(p), "");
}

} // namespace
