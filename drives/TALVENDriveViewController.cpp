// The drives section's view, loaded from "TALVENDriveViewController".

#include "drives/TALVENDriveViewController.h"

TALVENDriveViewController::TALVENDriveViewController(QObject* parent)
    : ViewController(QStringLiteral("TALVENDriveViewController"), parent)
{
}
