// TALVENHistoryRequests's destructor; platform/Installed.h holds the installed one.

#include "history/TALVENHistoryRequests.h"

TALVENHistoryRequests::~TALVENHistoryRequests() = default;

void TALVENHistoryRequests::compareHistoryItems(const QString& firstKey, const QString& secondKey)
{
    (void)firstKey;
    (void)secondKey;
}
