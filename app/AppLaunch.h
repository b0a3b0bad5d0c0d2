// The start of Vantory: the classes registered, the main interface file
// loaded, its application delegate told of the launch.
#pragma once

class Application;

// The name of the main interface file.
inline constexpr const char* kMainInterfaceFile = "MainWindow";

// Makes the TALVENAppDelegate that the main interface file made the
// application's delegate; nothing happens when the file made none.
void attachApplicationDelegate(Application& application);

// main(): answers the exit code.
int vantoryMain(int argc, char** argv);
