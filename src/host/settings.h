#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a run is told from outside: command-line options, with environment
// variables as the fallback. Nothing is stored between runs.
struct Settings {
    QString gameDir;    // absolute; the working folder by default
    QString careersDir; // empty: the documents folder decides
    QString updateUrl;  // the update and feedback page
    QString codePage = QStringLiteral("GBK");

    // The code page named on the command line, else SALTMERE_CODEPAGE, else GBK.
    static QString codePageName(const QString &given);

    // Exits with the help text for --help; nothing with an error text.
    static std::optional<Settings> fromArguments(const QStringList &arguments, QString *error);
};
