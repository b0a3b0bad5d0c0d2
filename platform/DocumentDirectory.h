// The user's document directory, where the scan results and the history are
// kept: $XDG_DATA_HOME/Vantory. Any thread.
#pragma once

#include <QString>

#include <string>

// The folder's path, without a trailing "/". The folder is made when missing,
// at every call, so that one removed while the application runs comes back.
QString documentDirectory();

// The same path as the file system's bytes, for the engine's std::string paths.
std::string documentDirectoryPath();
