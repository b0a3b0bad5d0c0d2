// TALVENHistoryRequests's destructor.

#include "history/TALVENHistoryRequests.h"

TALVENHistoryRequests::~TALVENHistoryRequests() = default;

void TALVENHistoryRequests::compareHistoryItems(const QString& firstKey, const QString& secondKey)
{
    (void)firstKey;
    (void)secondKey;
}
