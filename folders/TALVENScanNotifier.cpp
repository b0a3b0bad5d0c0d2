// TALVENScanNotifier's destructor; platform/Installed.h holds the installed one.

#include "folders/TALVENScanNotifier.h"

TALVENScanNotifier::~TALVENScanNotifier() = default;
