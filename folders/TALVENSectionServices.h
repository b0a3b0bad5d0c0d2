// What the folder sections are handed by whoever makes them (the window
// controller, from the application's context; a test, from stand-ins of
// its own). Plain pointers, not owned: each must outlive the section and
// every background step it starts. A null one means "none": no
// preferences read as a current system with every threshold 0, no notifier
// posts nothing, no preview controller or file manager does nothing.
#pragma once

#include "folders/TALVENTrashServices.h"

#include <cstddef>
#include <functional>

class AppPreferences;
class FileManager;
class TALVENQuicklookController;
class TALVENScanNotifier;
class UserDefaults;

struct TALVENSectionServices {
    const AppPreferences* preferences = nullptr;
    // Where the scan-end notifications go; called from scanning threads.
    TALVENScanNotifier* notifier = nullptr;
    // Where the bookmarks of scanned folders and of the home folder are kept.
    UserDefaults* defaults = nullptr;
    // The preview controller, made on first use (its home folder is
    // resolved when it is made, so not before the first preview). Main
    // thread; empty, or answering null, means no previews.
    std::function<TALVENQuicklookController*()> quicklook;
    const FileManager* fileManager = nullptr;
    // Levels with more entries than this are built on a background thread;
    // 0 takes the built-in size. Tests lower it to reach that path with
    // small fixtures.
    std::size_t largeLevelSize = 0;
    // What the rows' "Move to Trash" needs; empty: nothing can be moved.
    TALVENTrashServices trash;
};
