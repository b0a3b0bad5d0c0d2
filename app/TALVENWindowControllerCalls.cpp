// The window controller's call interface; its destructor anchors the vtable here.

#include "app/TALVENWindowControllerCalls.h"

TALVENWindowControllerCalls::~TALVENWindowControllerCalls() = default;
