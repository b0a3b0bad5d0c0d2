// The history section's view, loaded from "TALVENHistoryViewController".

#include "history/TALVENHistoryViewController.h"

#include "app/TALVENAppDelegate.h"

TALVENHistoryViewController::TALVENHistoryViewController(QObject* parent)
    : ViewController(QStringLiteral("TALVENHistoryViewController"), parent)
{
}

void TALVENHistoryViewController::scanClicked()
{
    if (TALVENAppDelegate* delegate = TALVENAppDelegate::shared())
        delegate->scanClicked();
}
