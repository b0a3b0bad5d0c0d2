// The one installed implementation of an interface that the application sets
// up at start-up and the sections look up by name: an interface derives from
// Installed<itself> and gains current(), install() and uninstall(). The slot
// is swapped atomically, so every call may come from any thread.
#pragma once

#include <atomic>

template <typename Interface>
class Installed {
public:
    // The installed implementation, or nullptr before any.
    static Interface* current() { return installed.load(); }
    // Installs `implementation` (not owned) in place of any other.
    static void install(Interface* implementation) { installed.store(implementation); }
    // Removes `implementation` when it is the one installed; nothing otherwise.
    static void uninstall(Interface* implementation)
    {
        installed.compare_exchange_strong(implementation, nullptr);
    }

protected:
    Installed() = default;
    ~Installed() = default;

private:
    static inline std::atomic<Interface*> installed{nullptr};
};
