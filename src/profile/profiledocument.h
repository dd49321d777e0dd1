#pragma once

#include "codepage.h"
#include "storage/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <optional>
#include <string>
#include <vector>

// One profile (INI) file held as its original bytes. Lookups follow the rules
// the game's files were written for: names match without regard to ASCII case,
// blanks around names and values do not count, one pair of matching quotes
// around a value is dropped, the first of duplicate sections and keys wins.
// An edit rewrites exactly one line (or inserts one) and leaves every other
// byte as it was read.
//
// Reading makes one pass over the bytes: section names go into an index,
// keyed by the hash of the folded name, and a key is found among the lines
// of its section; values are decoded only when asked for. Lines never
// move: an added line is linked in after the line it follows, and writing
// copies the source in runs between the lines that changed.
class ProfileDocument {
public:
    explicit ProfileDocument(CodePage codePage);
    static ProfileDocument parse(const QByteArray &bytes, const CodePage &codePage);

    // Nothing when the section or the key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // Whether value() would give a non-empty text, without decoding it.
    bool hasValue(const QString &section, const QString &key) const;

    // Stores the value; when it is refused (an error that names no file) the
    // document is not touched. `changed` tells whether the file's bytes are
    // now different.
    Result<void> setValue(const QString &section, const QString &key, const QString &value,
                          bool *changed = nullptr);

    // setValue(prefix + number, key, value) for the sections numbered 0, 1,
    // ... below `count` that hold a value under `present`, in one call; a
    // section that holds none under `orElse` either ends the walk. As each
    // setValue() would, a refusal stops it, with what was stored before kept.
    Result<void> setInNumberedSections(const QString &prefix, int count, const QString &present,
                                       const QString &orElse, const QString &key, const QString &value,
                                       bool *changed = nullptr);

    // Every key a lookup finds, in file order, with its value: of duplicate
    // sections and keys the first, as lookups take them. For a document as
    // read; lines added since are not listed.
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    std::vector<Entry> entries() const;

    QByteArray serialize() const;
    // The bytes the document was read from.
    const QByteArray &source() const { return m_source; }

    // Whether the value can be stored in this file.
    Result<void> checkValue(const QString &value) const;

private:
    enum class Eol : quint8 { None, Lf, CrLf, Cr }; // None: a last line without a line break
    static qint32 eolBytes(Eol eol);
    struct Line {
        qint32 start = 0;    // into m_source, or into m_written once `written`
        qint32 length = 0;   // without the line break
        qint32 section = 0;  // the section it belongs to; a header, the one it opens
        qint32 value = -1;   // keys: where the value starts in the line, after "="
        qint32 inserted = 0; // the next added line after it; 0 for none
        Eol eol = Eol::None;
        Eol sourceEol = Eol::None; // as read
        bool written = false;
    };
    struct Section {
        qint32 header = -1; // its header line; the preamble (section 0) has none
        qint32 end = 0;     // one past its last line read from the source
        qint32 lastRead = -1; // the last key read (or the header): added keys follow it
        qint32 lastKey = -1;  // a new key goes after this line
        qint32 name = 0, nameLength = -1; // where its name lies in the header, if plain ASCII
        quint32 hash = 0; // of the folded name
        bool indexed = false; // the first section of its name: lookups find this one
    };

    // Open addressing over section numbers, keyed by the hash of a folded
    // name; the caller tells which section is the one wanted.
    class NameIndex {
    public:
        void reserve(qsizetype items);
        template <typename Same> qint32 find(quint32 hash, Same same) const;
        // Adds the item unless `same` finds one there already: the first
        // wins. False when it was not added.
        template <typename Same> bool insertFirst(quint32 hash, qint32 item, Same same);

    private:
        struct Slot {
            quint32 hash = 0;
            qint32 item = -1;
        };
        void grow();
        QList<Slot> m_slots;
        qsizetype m_used = 0;
    };

    // Names match without regard to the case of ASCII letters only ("Ä" and
    // "ä" stay two names, as they are for the game), blanks around them not
    // counting. Nothing is kept folded: a file's name is compared as written
    // with the caller's text, which a first look at its length (keys) or
    // hash (sections) mostly spares.
    // The hash of a name folded (ASCII letters lowered), as UTF-8.
    static quint32 hashName(QStringView name);
    // The hash of a name as written in the file.
    quint32 hashRaw(QByteArrayView raw) const;
    // Whether a name as written in the file is `name`.
    bool sameName(QByteArrayView raw, QStringView name) const;
    // The name of a header line that is plain ASCII, as written.
    static std::optional<QByteArrayView> asciiHeaderName(QByteArrayView text);
    // The name of any header line; nothing when the line is no header.
    std::optional<QString> headerName(QByteArrayView text) const;
    // Fills in the section's name and its hash; false when the line is no header.
    bool readHeader(QByteArrayView text, Section &section) const;
    QString sectionName(qint32 section) const;
    bool isSection(qint32 section, QStringView name) const;
    // Unless an earlier section has its name.
    void indexSection(qint32 section);

    QByteArrayView raw(const Line &line) const;
    QString valueText(const Line &line) const;
    qint32 findSection(QStringView name) const;            // -1 when missing
    // The section by its name as the caller spells it. An action reads and
    // writes one section after another, mostly in file order: the last one
    // found is kept, and the one after it is tried before the index.
    qint32 sectionNamed(const QString &section) const;
    qint32 findLine(const QString &section, const QString &key) const; // -1 when missing
    // The line number, -1 when missing. `exact`: the key as plain ASCII
    // bytes, when it is, for a first look at each line.
    qint32 findKey(qint32 section, QStringView key, QByteArrayView exact = {}) const;
    using Encoded = QVarLengthArray<char, 64>;
    // The value in the file's code page; a refusal when it cannot be stored.
    Result<void> encodeValue(const QString &value, Encoded &encoded) const;
    // Stores encoded bytes under the key of a section that is there.
    Result<void> store(qint32 section, const QString &key, const Encoded &encoded, bool *changed,
                       QByteArrayView exactKey = {});
    // Whether the key's line (-1: none) holds a value that is not empty.
    bool lineHasValue(qint32 line) const;
    // Adds a line after line `after` (-1: the document is empty); returns its number.
    qint32 insertLine(qint32 after, QByteArrayView bytes);
    // Notes a line read from the source, before its bytes change or lines
    // are added after it: writing copies the source around it.
    void touch(qint32 line);
    // Hands the document's bytes to `put`, in pieces and in order.
    template <typename Put> void write(Put put) const;

    // Names are checked only where a line is added: a section or key that is
    // already in the file is not written again.
    Result<void> checkSection(const QString &section) const;
    Result<void> checkKey(const QString &key) const;

    CodePage m_codePage;
    QByteArray m_source;
    QByteArray m_bom;
    Eol m_eol = Eol::CrLf;
    // Shared by copies until one of them changes: a document kept for the
    // next action and the action's own copy are one until it writes.
    QList<Line> m_lines;          // the source's lines in order, then the added ones
    qint32 m_sourceLines = 0;
    qint32 m_last = -1;           // the last line in file order
    struct Touched {
        qint32 line;
        qint32 start, end; // where it lies in the source, line break included
    };
    std::vector<Touched> m_touched; // by line
    QList<Section> m_sections;    // m_sections[0] holds the lines before the first header
    std::string m_written;        // the bytes of every line written since the read, back to back
    NameIndex m_sectionIndex;
    mutable QVarLengthArray<char16_t, 32> m_lastSectionName; // a copy: the caller's string may change in place
    mutable qint32 m_lastSection = -1;
};
