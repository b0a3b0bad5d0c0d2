// AppPreferences's destructor.

#include "platform/AppPreferences.h"

// Defined out of line, which gives the class's vtable one home.
AppPreferences::~AppPreferences() = default;
