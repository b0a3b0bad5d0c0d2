// TALVENHistoryRequests's destructor.

#include "history/TALVENHistoryRequests.h"

TALVENHistoryRequests::~TALVENHistoryRequests() = default;
