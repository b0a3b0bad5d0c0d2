// TALVENScanNotifier's destructor.

#include "folders/TALVENScanNotifier.h"

// Defines the virtual destructor out of line, giving the vtable one home.
TALVENScanNotifier::~TALVENScanNotifier() = default;
