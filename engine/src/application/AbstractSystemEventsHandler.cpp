/*
 * Connects the two volume keys of a listener to the two virtual methods of a derived handler. The
 * link is a shared gate that points to the handler: listen opens it and registers, unlisten
 * unregisters and clears it, and pass goes through it under its lock.
 */
#include "application/AbstractSystemEventsHandler.h"

#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "system/SystemEventsListener.h"
#include "tools/LogicalDrive.h"

namespace qx {
namespace application {

AbstractSystemEventsHandler::AbstractSystemEventsHandler(std::shared_ptr<system::SystemEventsListener> listener,
                                                         std::shared_ptr<events::EventQueue> queue)
    : m_queue(std::move(queue)), m_listener(std::move(listener)), m_gate(std::make_shared<Gate>())
{
}

AbstractSystemEventsHandler::~AbstractSystemEventsHandler()
{
    // A repeat for a derived class that has already unlistened. Its overrides are gone by now, so
    // this cannot stand in for the call in its own destructor.
    unlisten();
}

void AbstractSystemEventsHandler::listen()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_gate->mutex);
        m_gate->handler = this;
    }
    // The callbacks share the gate and not the handler, so one that runs late still finds a valid
    // mutex and a null pointer.
    const std::shared_ptr<Gate> gate = m_gate;
    m_listener->add(system::LogicalVolumeAdded, [gate] { pass(gate, true); });
    m_listener->add(system::LogicalVolumeRemoved, [gate] { pass(gate, false); });
}

void AbstractSystemEventsHandler::unlisten()
{
    // The destructor comes through here, and an exception leaving it would end the process.
    try {
        m_listener->remove(system::LogicalVolumeAdded);
        m_listener->remove(system::LogicalVolumeRemoved);
    } catch (...) {
        // The gate below keeps the handler out of reach all the same.
    }
    std::lock_guard<std::recursive_mutex> lock(m_gate->mutex);
    m_gate->handler = nullptr;
}

void AbstractSystemEventsHandler::stop()
{
    unlisten();
}

bool AbstractSystemEventsHandler::holds(const std::vector<tools::LogicalDrive>& drives, const std::wstring& path)
{
    for (const tools::LogicalDrive& drive : drives)
        if (drive.path == path)
            return true;
    return false;
}

void AbstractSystemEventsHandler::pass(const std::shared_ptr<Gate>& gate, bool added)
{
    // Held through the whole virtual call, which makes unlisten on another thread wait for it.
    std::lock_guard<std::recursive_mutex> lock(gate->mutex);
    if (gate->handler == nullptr)
        return;
    try {
        if (added)
            gate->handler->systemMessageLogicalVolumeAdded();
        else
            gate->handler->systemMessageLogicalVolumeRemoved();
    } catch (const std::exception& e) {
        dbg::Log log("systemMessageLogicalEvent");
        log << "the volume notification failed: " << e.what();
    } catch (...) {
        dbg::Log log("systemMessageLogicalEvent");
        log << "the volume notification failed";
    }
}

} // namespace application
} // namespace qx
