// TALVENHistoryListener's destructor; platform/Installed.h holds the installed one.

#include "history/TALVENHistoryListener.h"

TALVENHistoryListener::~TALVENHistoryListener() = default;
