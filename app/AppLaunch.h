// The start and end of Vantory: the classes registered, the main interface
// file loaded, its application delegate told of the launch and, at quit, the
// running scans cancelled.
#pragma once

class Application;

// The name of the main interface file.
inline constexpr const char* kMainInterfaceFile = "MainWindow";

// Makes the TALVENAppDelegate that the main interface file made the
// application's delegate; nothing happens when the file made none. At the
// end of the event loop it cancels the scans (below) before the application
// waits for its background steps.
void attachApplicationDelegate(Application& application);

// Cancels the scan running in every folder section the main interface file's
// window controller made.
void cancelScans(const Application& application);

// main(): answers the exit code.
int vantoryMain(int argc, char** argv);
