// The one installed AppPreferences, swapped atomically.

#include "platform/AppPreferences.h"

#include <atomic>

namespace {

std::atomic<AppPreferences*> installedPreferences{nullptr};

} // namespace

AppPreferences::~AppPreferences() = default;

AppPreferences* AppPreferences::current()
{
    return installedPreferences.load();
}

void AppPreferences::install(AppPreferences* preferences)
{
    installedPreferences.store(preferences);
}

void AppPreferences::uninstall(AppPreferences* preferences)
{
    installedPreferences.compare_exchange_strong(preferences, nullptr);
}
