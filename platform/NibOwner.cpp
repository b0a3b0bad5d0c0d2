// Anchors NibOwner's virtual table in the platform library.
#include "platform/NibOwner.h"

NibOwner::~NibOwner() = default;
