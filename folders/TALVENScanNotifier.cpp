// The one installed scan notifier, swapped atomically.

#include "folders/TALVENScanNotifier.h"

#include <atomic>

namespace {

std::atomic<TALVENScanNotifier*> installedNotifier{nullptr};

} // namespace

TALVENScanNotifier::~TALVENScanNotifier() = default;

TALVENScanNotifier* TALVENScanNotifier::current()
{
    return installedNotifier.load();
}

void TALVENScanNotifier::install(TALVENScanNotifier* notifier)
{
    installedNotifier.store(notifier);
}

void TALVENScanNotifier::uninstall(TALVENScanNotifier* notifier)
{
    installedNotifier.compare_exchange_strong(notifier, nullptr);
}
