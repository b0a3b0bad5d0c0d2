// Requests to the desktop's file manager over D-Bus
// (org.freedesktop.FileManager1): show an item selected in its folder, or
// open the item's properties window. Paths are bytes, exactly as on disk.
// Main thread only: the answers are taken in by the main event loop.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

class FileManager {
public:
    FileManager() = delete;

    // The file URI of an absolute path: "file://" and the path's bytes
    // percent-encoded (all but letters, digits, "-._~" and "/"), with runs of
    // "/" taken as one, so "//etc" gives "file:///etc". Empty for an empty or
    // relative path. Bytes that are not UTF-8 survive as their %XX codes.
    static QByteArray fileUriForPath(const std::string& path);
    // The folder holding the item: the path up to its last component, "/"
    // for an item at the top.
    static std::string parentFolderOfPath(const std::string& path);

    // Asks the file manager to show the item selected (ShowItems). When no
    // file manager answers on the session bus, the item's folder is opened
    // instead. False, and nothing sent, when the path gives no URI.
    static bool revealItem(const std::string& path);
    // Asks the file manager for the item's properties window
    // (ShowItemProperties). When none answers, or it answers with an error,
    // `onFailure` gets the cause as a sentence (no session bus, no file
    // manager offering the service and what to install, or the file
    // manager's own message). False, and nothing sent, when the path gives
    // no URI.
    static bool showItemProperties(const std::string& path,
                                   std::function<void(const QString& cause)> onFailure = {});

    // How the fallback opens a folder; an empty function puts back the
    // default, QDesktopServices::openUrl. For tests.
    static void setFolderOpener(std::function<void(const QUrl& folder)> opener);
};
