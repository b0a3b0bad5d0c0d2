// The home-folder section's view, loaded from "TALVENHomeViewController".

#include "folders/TALVENHomeViewController.h"

TALVENHomeViewController::TALVENHomeViewController(QObject* parent)
    : ViewController(QStringLiteral("TALVENHomeViewController"), parent)
{
}
