// The one installed history listener, swapped atomically.

#include "history/TALVENHistoryListener.h"

#include <atomic>

namespace {

std::atomic<TALVENHistoryListener*> installedListener{nullptr};

} // namespace

TALVENHistoryListener::~TALVENHistoryListener() = default;

TALVENHistoryListener* TALVENHistoryListener::current()
{
    return installedListener.load();
}

void TALVENHistoryListener::install(TALVENHistoryListener* listener)
{
    installedListener.store(listener);
}

void TALVENHistoryListener::uninstall(TALVENHistoryListener* listener)
{
    installedListener.compare_exchange_strong(listener, nullptr);
}
