#pragma once

#include "codepage.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// One profile (INI) file held as its original bytes. Lookups follow the rules
// the game's files were written for: names match without regard to ASCII case,
// blanks around names and values do not count, one pair of matching quotes
// around a value is dropped, the first of duplicate sections and keys wins.
// An edit rewrites exactly one line (or inserts one) and leaves every other
// byte as it was read.
class ProfileDocument {
public:
    explicit ProfileDocument(CodePage codePage);
    // The indexes keep views into storage of the document's own: a copy would
    // share it, and outlive it. Moving hands the storage over whole.
    ProfileDocument(const ProfileDocument &) = delete;
    ProfileDocument &operator=(const ProfileDocument &) = delete;
    ProfileDocument(ProfileDocument &&) noexcept = default;
    ProfileDocument &operator=(ProfileDocument &&) noexcept = default;
    static ProfileDocument parse(const QByteArray &bytes, const CodePage &codePage);

    // Nothing when the section or the key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Stores the value; returns the reason when it was refused, and then the
    // file is not touched. `changed` tells whether the file's bytes are now
    // different.
    std::optional<QString> setValue(const QString &section, const QString &key, const QString &value,
                                    bool *changed = nullptr);

    QByteArray serialize() const;
    // The bytes the document was read from.
    const QByteArray &source() const { return m_source; }

    // Why the value cannot be stored in this file, if it cannot.
    std::optional<QString> checkValue(const QString &value) const;

    static QString foldCase(const QString &name);

private:
    enum class Eol : char { None, Lf, CrLf }; // None: a last line without a line break
    struct Line {
        qint32 start = 0;  // into m_source, unless edited
        qint32 length = 0; // without the line break
        qint32 edit = -1;  // index into m_edits once the line is changed or added
        Eol eol = Eol::None;
        Eol sourceEol = Eol::None; // as read; a line that keeps it is a plain copy of the source
    };
    struct Section {
        qint32 first = 0; // its header line; the preamble has none
        qint32 count = 0; // lines, header included
        mutable bool indexed = false; // large sections get a key index on first use
    };
    struct KeyRef {
        int section;
        std::string_view name; // folded
        bool operator==(const KeyRef &o) const { return section == o.section && name == o.name; }
    };
    // std's hash of short names is several times faster here than QHash's.
    struct KeyRefHash {
        size_t operator()(const KeyRef &k) const
        {
            return std::hash<std::string_view>()(k.name) ^ (size_t(k.section) * 0x9E3779B97F4A7C15ull);
        }
    };
    struct NameBuffer {
        char data[96];
    };

    // A name folded for comparison, written into `buffer` (or `spill` for a
    // name that is not plain ASCII), so that a lookup needs no allocation.
    QByteArrayView fold(QByteArrayView raw, NameBuffer &buffer, QByteArray &spill) const;
    static QByteArrayView fold(const QString &name, NameBuffer &buffer, QByteArray &spill);
    // Folded names behind the indexes live here, in chunks that never move.
    std::string_view keep(QByteArrayView folded) const;
    // Whether a key as written in the file is the folded name `wanted`.
    bool sameName(QByteArrayView raw, QByteArrayView wanted) const;

    QByteArrayView raw(const Line &line) const;
    QString decode(QByteArrayView bytes) const;
    static int valueStart(QByteArrayView raw);
    int firstBodyLine(int section) const;
    int findSection(const QString &name) const;        // -1 when missing
    int findKey(int section, const QString &key) const; // line number, -1 when missing
    int lastKeyLine(int section) const;                 // the header when there is no key
    void insertLine(int section, int at, QByteArray bytes);
    QString valueText(const Line &line) const;
    // Names are checked only where a line is added: a section or key that is
    // already in the file is not written again.
    // The value in the file's code page, after `bytes`; it has been checked.
    QByteArray &appendEncoded(QByteArray &bytes, const QString &value) const;
    std::optional<QString> checkSection(const QString &section) const;
    std::optional<QString> checkKey(const QString &key) const;

    CodePage m_codePage;
    QByteArray m_source;
    QByteArray m_bom;
    Eol m_eol = Eol::CrLf;
    std::vector<Line> m_lines;
    std::vector<QByteArray> m_edits;
    std::vector<Section> m_sections;            // m_sections[0] holds the lines before the first header
    std::unordered_map<std::string_view, int> m_sectionIndex; // folded name -> section; first one wins
    mutable QString m_lastSection;              // a click reads and writes one section many times
    mutable int m_lastSectionIndex = -1;
    struct FoldedKey {
        QString key;
        char folded[40];
        int length = -1; // -1: empty slot
    };
    mutable FoldedKey m_foldedKeys[4];          // and the same few keys in section after section
    mutable int m_nextFoldedKey = 0;
    QByteArrayView foldKey(const QString &key) const;
    mutable std::unordered_map<KeyRef, int, KeyRefHash> m_keyIndex; // -> line within the section; first one wins
    mutable std::vector<QByteArray> m_names;
};
