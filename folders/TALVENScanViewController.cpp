// The folder-scan section's view, loaded from "TALVENScanViewController".

#include "folders/TALVENScanViewController.h"

TALVENScanViewController::TALVENScanViewController(QObject* parent)
    : ViewController(QStringLiteral("TALVENScanViewController"), parent)
{
}
