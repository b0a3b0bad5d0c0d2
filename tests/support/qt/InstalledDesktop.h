// A desktop made up for a test, in place for the object's life: programs
// that "are installed" (empty scripts in a folder that stands in for PATH)
// and applications that open kinds of files and addresses (a desktop file
// each, listed in a mimeinfo.cache, in a folder that stands in for
// XDG_DATA_DIRS; XDG_CONFIG_DIRS points at an empty folder and BROWSER is
// unset). The homes are the test main's own empty folders. The
// environment is put back when the object goes (so let one go before
// making the next).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace vantory::test {

class InstalledDesktop {
public:
    InstalledDesktop(const QStringList& programs, const QStringList& mimeTypes)
    {
        for (const char* name : {"PATH", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "BROWSER"})
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        const QString bin = folder_.filePath(QStringLiteral("bin"));
        const QString applications = folder_.filePath(QStringLiteral("share/applications"));
        QDir().mkpath(bin);
        QDir().mkpath(applications);
        QDir().mkpath(folder_.filePath(QStringLiteral("etc")));
        for (const QString& program : programs) {
            QFile file(bin + QLatin1Char('/') + program);
            if (file.open(QIODevice::WriteOnly))
                file.write("#!/bin/sh\n");
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QByteArray cache = "[MIME Cache]\n";
        int n = 0;
        for (const QString& type : mimeTypes) {
            const QString id = QStringLiteral("handler%1.desktop").arg(n++);
            QFile desktop(applications + QLatin1Char('/') + id);
            if (desktop.open(QIODevice::WriteOnly))
                desktop.write("[Desktop Entry]\nType=Application\nName=Handler\nExec=true %u\nMimeType=" + type.toUtf8()
                              + ";\n");
            cache += type.toUtf8() + '=' + id.toUtf8() + ";\n";
        }
        QFile cacheFile(applications + QStringLiteral("/mimeinfo.cache"));
        if (cacheFile.open(QIODevice::WriteOnly))
            cacheFile.write(cache);
        qputenv("PATH", QFile::encodeName(bin));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(folder_.filePath(QStringLiteral("share"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder_.filePath(QStringLiteral("etc"))));
        qunsetenv("BROWSER");
    }

    ~InstalledDesktop()
    {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    InstalledDesktop(const InstalledDesktop&) = delete;
    InstalledDesktop& operator=(const InstalledDesktop&) = delete;

    // Everything the application may call on: the disk utilities, the
    // settings applications, xdg-open and a browser, with a file manager and
    // a browser for the kinds they open.
    static std::unique_ptr<InstalledDesktop> everything()
    {
        return std::make_unique<InstalledDesktop>(
            QStringList{QStringLiteral("gnome-disks"), QStringLiteral("gnome-control-center"), QStringLiteral("xdg-open"),
             QStringLiteral("x-www-browser"), QStringLiteral("my-disks")},
            QStringList{QStringLiteral("inode/directory"), QStringLiteral("text/html"), QStringLiteral("x-scheme-handler/https")});
    }

private:
    QTemporaryDir folder_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

} // namespace vantory::test
