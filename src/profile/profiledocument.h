#pragma once

#include "codepage.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// One profile (INI) file held as its original lines. Lookups follow the rules
// the game's files were written for: names match without regard to ASCII case,
// blanks around names and values do not count, one pair of matching quotes
// around a value is dropped, the first of duplicate sections and keys wins.
// An edit rewrites exactly one line (or inserts one) and leaves every other
// byte as it was read.
class ProfileDocument {
public:
    explicit ProfileDocument(CodePage codePage);
    static ProfileDocument parse(const QByteArray &bytes, const CodePage &codePage);

    // Nothing when the section or the key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Why a value cannot be stored, or nothing when it can. The file is not
    // touched by a refused edit.
    std::optional<QString> check(const QString &section, const QString &key, const QString &value) const;
    // Stores the value; returns the reason when it was refused. `changed`
    // tells whether the file's bytes are now different.
    std::optional<QString> setValue(const QString &section, const QString &key, const QString &value,
                                    bool *changed = nullptr);

    QByteArray serialize() const;

    static QString foldCase(const QString &name);

private:
    struct Line {
        QByteArray raw; // without the line break
        QByteArray eol; // "\r\n", "\n" or "" for a last line without one
        int valueStart = -1; // byte after '=' for a key line
    };
    struct Section {
        std::vector<Line> lines; // lines[0] is the header, except in the preamble
        QHash<QString, int> keys; // folded key -> index into lines; first one wins
        int lastKeyLine = 0;
    };

    void addLine(QByteArray raw, QByteArray eol);
    void insertLine(Section &section, int at, QByteArray raw);
    QString valueText(const Line &line) const;

    CodePage m_codePage;
    QByteArray m_bom;
    QByteArray m_eol = "\r\n";
    std::vector<Section> m_sections; // m_sections[0] holds the lines before the first header
    QHash<QString, int> m_sectionIndex; // folded name -> index; first one wins
};
