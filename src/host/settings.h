#pragma once

#include "storage/virtualstore.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a run is told from outside: command-line options, with environment
// variables as the fallback.
struct Settings {
    QString gameDir;           // absolute; the working folder when none is given
    bool gameDirGiven = false; // by --game-dir or SALTMERE_GAME_DIR: final
    QString careersDir;        // empty: the documents folder decides
    QString updateUrl;         // the update and feedback page
    QString codePage = QStringLiteral("GBK");
    // Where Windows keeps the copies a 32-bit program wrote in place of files
    // in protected folders; empty elsewhere.
    VirtualStore virtualStore;

    // The code page named on the command line, else SALTMERE_CODEPAGE, else GBK.
    static QString codePageName(const QString &given);

    // Nothing when the run ends here: with `*print` set for --help and
    // --version (exit 0), with `*error` set for a bad option (exit 2). Qt's own
    // window options (-platform, -style, …) are let through for QApplication.
    static std::optional<Settings> fromArguments(const QStringList &arguments, QString *error,
                                                 QString *print = nullptr);
};
