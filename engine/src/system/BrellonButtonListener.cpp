/*
 * Ties a button detector to the listener's lifetime: building the Impl runs the detector,
 * destroying it stops the detector.
 */
#include "system/BrellonButtonListener.h"

#include "system/detail/BrellonButtonDetector.h"

namespace qx {
namespace system {

class BrellonButtonListener::BrellonButtonListenerImpl {
  public:
    BrellonButtonListenerImpl(const std::wstring& device, std::shared_ptr<events::EventQueue> queue)
        : m_detector(std::make_shared<detail::BrellonButtonDetector>(device, std::move(queue)))
    {
        m_detector->run();
    }
    // This body runs before m_detector is released, so stop still has a live detector. The
    // listener cannot be copied, so its end brings this about.
    ~BrellonButtonListenerImpl() { m_detector->stop(); }

  private:
    std::shared_ptr<detail::BrellonButtonDetector> m_detector;
};

BrellonButtonListener::BrellonButtonListener(const std::wstring& device,
                                             std::shared_ptr<events::EventQueue> queue)
    : m_impl(std::make_shared<BrellonButtonListenerImpl>(device, std::move(queue)))
{
}

BrellonButtonListener::~BrellonButtonListener() = default;

} // namespace system
} // namespace qx
