// Where the files that come with the programs are found (the manual, under
// share/vantory): relative to the running program's own folder, so that any
// installation prefix works, a moved installation too, and so does the build
// tree. No path is fixed at build time.
#pragma once

#include <QString>
#include <QStringList>

class InstalledFiles {
public:
    InstalledFiles() = delete;

    // The folders share/vantory may be in for a program in `programFolder`,
    // in the order they are tried: the installed layout (bin/ beside share/,
    // as the build's install directories put them), then the build tree's
    // (share/ beside the program). VANTORY_DATA_DIR, when set, is the only one.
    static QStringList dataFolderCandidates(const QString& programFolder);

    // The first of the candidates that holds `relativePath`, as an absolute
    // path, or empty with `why` (when given) saying where it was looked for.
    static QString locate(const QString& programFolder, const QString& relativePath, QString* why = nullptr);

    // The manual's first page for the running program, or empty with `why`.
    static QString manualIndex(QString* why = nullptr);
};
