// TALVENHistoryListener's destructor.

#include "history/TALVENHistoryListener.h"

// Being the only non-pure virtual, defined out of line, it anchors the vtable here.
TALVENHistoryListener::~TALVENHistoryListener() = default;
