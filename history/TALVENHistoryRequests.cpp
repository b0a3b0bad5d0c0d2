// TALVENHistoryRequests's destructor; platform/Installed.h holds the installed one.

#include "history/TALVENHistoryRequests.h"

TALVENHistoryRequests::~TALVENHistoryRequests() = default;
