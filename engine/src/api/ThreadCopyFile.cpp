/*
 * Runs delayed file copies in the background and keeps hold of their threads until they can be
 * joined. The registry's start() hands a copy of the job to a new thread, whose outcome travels
 * back only as an event on failure. Joining works in two passes, interrupt and then wait, which
 * the job answers differently before and after its delay.
 */
#include "api/ThreadCopyFile.h"

#include "events/EventQueue.h"
#include "events/ExceptionEvent.h"
#include "tools/FileSystemTools.h"
#include "tools/SerializableException.h"

#include <boost/chrono/duration.hpp>

#include <stdexcept>

namespace qx {
namespace api {

ThreadCopyFile::ThreadCopyFile(std::wstring source, std::wstring destination,
                               std::shared_ptr<events::EventQueue> events)
    : m_source(std::move(source)), m_destination(std::move(destination)), m_events(std::move(events))
{
}

void ThreadCopyFile::operator()() const
{
    try {
        boost::this_thread::sleep_for(boost::chrono::milliseconds(500));
    } catch (const boost::thread_interrupted&) {
        return; // not begun: dropped
    }
    // Stays in force to the end of the function. Without it an interruption point reached during
    // the copy could throw thread_interrupted, which is no std::exception and would be reported as
    // an unknown failure.
    boost::this_thread::disable_interruption whole;
    try {
        tools::FileSystemTools::copy_file(m_source, m_destination);
    } catch (const tools::SerializableException& e) {
        try {
            // A failing push is swallowed because an exception leaving the thread's function would
            // end the process.
            m_events->push(std::make_shared<events::ExceptionEvent>(e));
        } catch (...) {
        }
    } catch (const std::exception& e) {
        report(&e);
    } catch (...) {
        report(nullptr);
    }
}

void ThreadCopyFile::report(const std::exception* failure) const
{
    try {
        if (failure != nullptr)
            m_events->push(std::make_shared<events::ExceptionEvent>(*failure));
        else
            m_events->push(std::make_shared<events::ExceptionEvent>(std::runtime_error("Unknown fatal exception")));
    } catch (...) {
        // Nowhere left to tell.
    }
}

CopyThreads& CopyThreads::instance()
{
    static CopyThreads threads;
    return threads;
}

CopyThreads::~CopyThreads()
{
    join();
}

void CopyThreads::start(const ThreadCopyFile& copy)
{
    CopyThreads& threads = instance();
    std::lock_guard<std::mutex> lock(threads.m_mutex);
    // Threads that have ended are let go.
    for (auto it = threads.m_threads.begin(); it != threads.m_threads.end();) {
        // A wait of zero only asks whether the thread has ended. Ended threads are collected here,
        // so they stay in the list until the next start or join.
        if ((*it)->try_join_for(boost::chrono::milliseconds(0)))
            it = threads.m_threads.erase(it);
        else
            ++it;
    }
    threads.m_threads.emplace_back(new boost::thread(copy));
}

void CopyThreads::joinAll()
{
    instance().join();
}

void CopyThreads::join()
{
    std::list<std::unique_ptr<boost::thread>> running;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap leaves the list empty, so a second join finds nothing to do twice. A thread
        // started after it is not waited for by this call.
        running.swap(m_threads);
    }
    // All are interrupted before any is joined, so waiting copies give up together.
    for (const std::unique_ptr<boost::thread>& thread : running)
        thread->interrupt();
    for (const std::unique_ptr<boost::thread>& thread : running)
        thread->join();
}

} // namespace api
} // namespace qx
