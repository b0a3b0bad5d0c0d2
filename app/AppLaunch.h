// The start and end of Vantory: the classes registered, the main interface
// file loaded, its application delegate told of the launch and, at quit, the
// running scans cancelled.
#pragma once

#include <QList>
#include <QUrl>

class Application;
class SingleInstance;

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

// Connects the single-instance service to the window controller the main
// interface file made: a later start's request raises the window and scans
// its folder. `folders` (the ones named at this start) are scanned once the
// launch is done.
void attachSingleInstance(Application& application, SingleInstance& instance, const QList<QUrl>& folders);

// main(): answers the exit code. A second start hands its folder to the
// running Vantory and ends.
int vantoryMain(int argc, char** argv);
