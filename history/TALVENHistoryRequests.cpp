// The one installed receiver of the history section's requests.

#include "history/TALVENHistoryRequests.h"

#include <atomic>

namespace {

std::atomic<TALVENHistoryRequests*> installedRequests{nullptr};

} // namespace

TALVENHistoryRequests::~TALVENHistoryRequests() = default;

TALVENHistoryRequests* TALVENHistoryRequests::current()
{
    return installedRequests.load();
}

void TALVENHistoryRequests::install(TALVENHistoryRequests* requests)
{
    installedRequests.store(requests);
}

void TALVENHistoryRequests::uninstall(TALVENHistoryRequests* requests)
{
    installedRequests.compare_exchange_strong(requests, nullptr);
}
