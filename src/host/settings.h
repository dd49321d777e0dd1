#pragma once

#include "profile/codepage.h"
#include "storage/virtualstore.h"

#include <QString>

#include <optional>

// What a run is told from outside: command-line options, with environment
// variables as the fallback.
struct Settings {
    QString gameDir;           // absolute; the working folder when none is given
    bool gameDirGiven = false; // by --game-dir, a folder argument or SALTMERE_GAME_DIR: final
    QString careersDir;        // absolute; empty: the documents folder decides
    QString updateUrl;         // the update and feedback page
    QString codePage = QStringLiteral("GBK");
    // `codePage` as resolve() opened it, converters and all: opening one
    // loads the system's converter and tries it out, once a run is enough.
    std::optional<CodePage> opened;
    // Where Windows keeps the copies a 32-bit program wrote in place of files
    // in protected folders; empty elsewhere.
    VirtualStore virtualStore;

    // What the command line said; empty where it said nothing.
    struct Given {
        QString gameDir, careersDir, updateUrl, codePage;
    };
    // The one place where options meet their environment variables
    // (SALTMERE_GAME_DIR, SALTMERE_CAREERS_DIR, SALTMERE_UPDATE_URL,
    // SALTMERE_CODEPAGE) and folders are made absolute, for the window and
    // the commands alike. Nothing, with `*error` set, for a code page that
    // cannot hold a profile file.
    static std::optional<Settings> resolve(const Given &given, QString *error);
    // The code page of the profile files: the one resolve() opened, or for
    // settings made otherwise (or changed since) `codePage` opened now.
    // Nothing for a name that cannot hold a profile file.
    std::optional<CodePage> profileCodePage() const;

    // The careers folder the player chose in the window for a game folder,
    // kept in the user's configuration as the game folder is; empty when
    // none was chosen. --careers-dir and SALTMERE_CAREERS_DIR come first.
    static QString rememberedCareersFolder(const QString &gameDir);
    static void rememberCareersFolder(const QString &gameDir, const QString &careersFolder);
};
