// AppPreferences's destructor; platform/Installed.h holds the installed one.

#include "platform/AppPreferences.h"

AppPreferences::~AppPreferences() = default;
