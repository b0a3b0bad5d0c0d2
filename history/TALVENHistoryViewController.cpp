// The history section's view, loaded from "TALVENHistoryViewController".

#include "history/TALVENHistoryViewController.h"

#include "history/TALVENHistoryRequests.h"

TALVENHistoryViewController::TALVENHistoryViewController(QObject* parent)
    : ViewController(QStringLiteral("TALVENHistoryViewController"), parent)
{
}

void TALVENHistoryViewController::scanClicked()
{
    if (TALVENHistoryRequests* requests = TALVENHistoryRequests::current())
        requests->scanClicked();
}
