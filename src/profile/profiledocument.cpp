#include "profiledocument.h"

#include <cstring>

namespace {
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks around names and values do not count. Works on QString,
// QStringView and QByteArrayView alike.
template <typename Text>
Text trimBlanks(const Text &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

bool hasLineBreakOrNul(const QString &s)
{
    for (QChar c : s)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return true;
    return false;
}

bool isAscii(QByteArrayView s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Sections with more key lines than this get a hash index; smaller ones are
// searched line by line, which is cheaper than building one.
constexpr int smallSection = 24;

std::string_view view(QByteArrayView bytes) { return std::string_view(bytes.data(), size_t(bytes.size())); }

const QByteArray utf8Bom("\xEF\xBB\xBF");
} // namespace

ProfileDocument::ProfileDocument(CodePage codePage) : m_codePage(std::move(codePage))
{
    m_sections.push_back(Section{});
}

QString ProfileDocument::foldCase(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

// Names are compared as UTF-8 after folding ASCII letters. A name in the file
// is decoded first unless it is plain ASCII: in GBK the second byte of a
// character may be an ASCII letter, which must not be folded.
QByteArrayView ProfileDocument::fold(QByteArrayView raw, NameBuffer &buffer, QByteArray &spill) const
{
    const QByteArrayView name = trimBlanks(raw);
    if (!isAscii(name))
        return fold(decode(name), buffer, spill);
    char *out = name.size() <= qsizetype(sizeof buffer.data) ? buffer.data : (spill.resize(name.size()), spill.data());
    char *const begin = out;
    for (const char c : name)
        *out++ = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    return QByteArrayView(begin, out - begin);
}

bool ProfileDocument::sameName(QByteArrayView raw, QByteArrayView wanted) const
{
    const QByteArrayView name = trimBlanks(raw);
    // Byte by byte while both are ASCII; a name in the file with other bytes
    // is decoded first.
    if (name.size() == wanted.size()) {
        qsizetype i = 0;
        for (; i < name.size(); ++i) {
            const char c = name[i];
            if (static_cast<unsigned char>(c) >= 0x80)
                break;
            if ((c >= 'A' && c <= 'Z' ? char(c + 32) : c) != wanted[i])
                return false;
        }
        if (i == name.size())
            return true;
    } else if (isAscii(name)) {
        return false;
    }
    NameBuffer buffer;
    QByteArray spill;
    return fold(name, buffer, spill) == wanted;
}

QByteArrayView ProfileDocument::fold(const QString &name, NameBuffer &buffer, QByteArray &spill)
{
    const QStringView trimmed = trimBlanks(QStringView(name));
    char *out = trimmed.size() <= qsizetype(sizeof buffer.data) ? buffer.data
                                                                 : (spill.resize(trimmed.size()), spill.data());
    char *const begin = out;
    for (const QChar ch : trimmed) {
        const char16_t c = ch.unicode();
        if (c >= 0x80) {
            spill = foldCase(trimmed.toString()).toUtf8();
            return spill;
        }
        *out++ = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return QByteArrayView(begin, out - begin);
}

std::string_view ProfileDocument::keep(QByteArrayView folded) const
{
    constexpr qsizetype chunk = 16 * 1024;
    if (m_names.empty() || m_names.back().capacity() - m_names.back().size() < folded.size()) {
        m_names.emplace_back();
        m_names.back().reserve(qMax(chunk, folded.size()));
    }
    QByteArray &names = m_names.back();
    const qsizetype at = names.size();
    names.append(folded);
    return std::string_view(names.constData() + at, size_t(folded.size()));
}

QString ProfileDocument::decode(QByteArrayView bytes) const
{
    return m_codePage.decode(bytes);
}

ProfileDocument ProfileDocument::parse(const QByteArray &bytes, const CodePage &codePage)
{
    std::optional<CodePage> utf8;
    if (bytes.startsWith(utf8Bom))
        utf8 = CodePage::byName(QStringLiteral("UTF-8"));
    ProfileDocument doc(utf8 ? *utf8 : codePage);
    doc.m_source = bytes;
    qsizetype pos = 0;
    if (utf8) {
        doc.m_bom = utf8Bom;
        pos = utf8Bom.size();
    }

    const char *data = doc.m_source.constData();
    const qsizetype size = doc.m_source.size();
    doc.m_lines.reserve(size_t(size / 16 + 16)); // about one line in 16 bytes
    doc.m_sectionIndex.reserve(size_t(size / 256 + 16));
    bool eolSeen = false;
    while (pos < size) {
        const void *hit = std::memchr(data + pos, '\n', size_t(size - pos));
        Line line;
        line.start = qint32(pos);
        if (!hit) {
            line.length = qint32(size - pos);
            pos = size;
        } else {
            const qsizetype nl = static_cast<const char *>(hit) - data;
            line.length = qint32(nl - pos);
            line.eol = Eol::Lf;
            if (line.length > 0 && data[nl - 1] == '\r') {
                --line.length;
                line.eol = Eol::CrLf;
            }
            pos = nl + 1;
            if (!eolSeen) {
                doc.m_eol = line.eol;
                eolSeen = true;
            }
        }
        line.sourceEol = line.eol;
        // '[' and '=' never occur as the second byte of a double-byte
        // character in the code pages the game uses, so raw bytes can be
        // searched for them; names are decoded before they are compared.
        const QByteArrayView text(data + line.start, line.length);
        qsizetype first = 0;
        while (first < text.size() && isBlank(text[first]))
            ++first;
        if (first < text.size() && text[first] == '[') {
            // ']' can be the second byte of a GBK character: decode unless
            // the line is plain ASCII.
            NameBuffer buffer;
            QByteArray spill;
            QByteArrayView name;
            qsizetype open = first, close = -1;
            if (isAscii(text)) {
                close = text.lastIndexOf(']');
                if (close > open)
                    name = doc.fold(text.sliced(open + 1, close - open - 1), buffer, spill);
            } else {
                const QString decoded = doc.decode(text);
                open = decoded.indexOf(QLatin1Char('['));
                close = decoded.lastIndexOf(QLatin1Char(']'));
                if (close > open)
                    name = fold(decoded.mid(open + 1, close - open - 1), buffer, spill);
            }
            if (close > open) {
                const int index = int(doc.m_sections.size());
                doc.m_sections.push_back(Section{qint32(doc.m_lines.size()), 0, false});
                if (!doc.m_sectionIndex.count(view(name)))
                    doc.m_sectionIndex.emplace(doc.keep(name), index);
            }
        }
        doc.m_lines.push_back(line);
        ++doc.m_sections.back().count;
    }
    return doc;
}

QByteArrayView ProfileDocument::raw(const Line &line) const
{
    if (line.edit >= 0)
        return m_edits[size_t(line.edit)];
    return QByteArrayView(m_source.constData() + line.start, line.length);
}

int ProfileDocument::valueStart(QByteArrayView raw)
{
    qsizetype first = 0;
    while (first < raw.size() && isBlank(raw[first]))
        ++first;
    if (first >= raw.size() || raw[first] == ';' || raw[first] == '[')
        return -1;
    const void *eq = std::memchr(raw.data() + first, '=', size_t(raw.size() - first));
    return eq ? int(static_cast<const char *>(eq) - raw.data() + 1) : -1;
}

int ProfileDocument::firstBodyLine(int section) const { return section > 0 ? 1 : 0; }

int ProfileDocument::findSection(const QString &name) const
{
    if (m_lastSectionIndex >= 0 && name == m_lastSection)
        return m_lastSectionIndex;
    NameBuffer buffer;
    QByteArray spill;
    const auto it = m_sectionIndex.find(view(fold(name, buffer, spill)));
    const int s = it == m_sectionIndex.end() ? -1 : it->second;
    if (s >= 0) {
        m_lastSection = name;
        m_lastSectionIndex = s;
    }
    return s;
}

QByteArrayView ProfileDocument::foldKey(const QString &key) const
{
    for (const FoldedKey &k : m_foldedKeys)
        if (k.length >= 0 && k.key == key)
            return QByteArrayView(k.folded, k.length);
    NameBuffer buffer;
    QByteArray spill;
    const QByteArrayView folded = fold(key, buffer, spill);
    if (folded.size() > qsizetype(sizeof FoldedKey::folded))
        return {}; // a name this long is not worth keeping; callers fold it themselves
    FoldedKey &slot = m_foldedKeys[m_nextFoldedKey];
    m_nextFoldedKey = (m_nextFoldedKey + 1) % int(std::size(m_foldedKeys));
    slot.key = key;
    std::memcpy(slot.folded, folded.data(), size_t(folded.size()));
    slot.length = int(folded.size());
    return QByteArrayView(slot.folded, slot.length);
}

int ProfileDocument::findKey(int section, const QString &key) const
{
    NameBuffer buffer, other;
    QByteArray spill, otherSpill;
    QByteArrayView wanted = foldKey(key);
    if (wanted.isNull())
        wanted = fold(key, buffer, spill);
    const Section &sec = m_sections[size_t(section)];
    if (sec.count - firstBodyLine(section) <= smallSection) {
        for (int i = firstBodyLine(section); i < sec.count; ++i) {
            const QByteArrayView text = raw(m_lines[size_t(sec.first + i)]);
            const int start = valueStart(text);
            if (start >= 0 && sameName(text.first(start - 1), wanted))
                return i;
        }
        return -1;
    }
    if (!sec.indexed) {
        sec.indexed = true;
        for (int i = firstBodyLine(section); i < sec.count; ++i) {
            const QByteArrayView text = raw(m_lines[size_t(sec.first + i)]);
            const int start = valueStart(text);
            if (start < 0)
                continue;
            const QByteArrayView name = fold(text.first(start - 1), other, otherSpill);
            if (!m_keyIndex.count(KeyRef{section, view(name)}))
                m_keyIndex.emplace(KeyRef{section, keep(name)}, i);
        }
    }
    const auto it = m_keyIndex.find(KeyRef{section, view(wanted)});
    return it == m_keyIndex.end() ? -1 : it->second;
}

int ProfileDocument::lastKeyLine(int section) const
{
    const Section &sec = m_sections[size_t(section)];
    for (int i = sec.count - 1; i >= firstBodyLine(section); --i)
        if (valueStart(raw(m_lines[size_t(sec.first + i)])) >= 0)
            return i;
    return 0;
}

QString ProfileDocument::valueText(const Line &line) const
{
    const QByteArrayView text = raw(line);
    // Blanks are single bytes that no double-byte character ends with.
    QString v = decode(trimBlanks(text.sliced(valueStart(text))));
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

std::optional<QString> ProfileDocument::value(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    const int k = s > 0 ? findKey(s, key) : -1;
    if (k < 0)
        return std::nullopt;
    return valueText(m_lines[size_t(m_sections[size_t(s)].first + k)]);
}

QByteArray &ProfileDocument::appendEncoded(QByteArray &bytes, const QString &value) const
{
    // Values are mostly plain ASCII numbers: those need no conversion.
    const qsizetype at = bytes.size();
    bytes.resize(at + value.size());
    char *out = bytes.data() + at;
    for (const QChar c : value) {
        if (c.unicode() >= 0x80) {
            bytes.truncate(at);
            return bytes.append(*m_codePage.encode(value));
        }
        *out++ = char(c.unicode());
    }
    return bytes;
}

std::optional<QString> ProfileDocument::checkValue(const QString &value) const
{
    if (hasLineBreakOrNul(value))
        return QStringLiteral("值中含有换行符，写入会破坏文件的行结构");
    if (!m_codePage.canEncode(value))
        return QStringLiteral("“%1”含有代码页 %2 无法表示的字符").arg(value, m_codePage.name());
    return std::nullopt;
}

std::optional<QString> ProfileDocument::checkSection(const QString &section) const
{
    if (trimBlanks(QStringView(section)).isEmpty() || hasLineBreakOrNul(section) ||
        section.contains(QLatin1Char(']')))
        return QStringLiteral("节名“%1”不能写入配置文件").arg(section);
    if (!m_codePage.canEncode(section))
        return QStringLiteral("“%1”含有代码页 %2 无法表示的字符").arg(section, m_codePage.name());
    return std::nullopt;
}

std::optional<QString> ProfileDocument::checkKey(const QString &key) const
{
    const QStringView k = trimBlanks(QStringView(key));
    if (k.isEmpty() || hasLineBreakOrNul(key) || key.contains(QLatin1Char('=')) ||
        k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('[')))
        return QStringLiteral("键名“%1”不能写入配置文件").arg(key);
    if (!m_codePage.canEncode(key))
        return QStringLiteral("“%1”含有代码页 %2 无法表示的字符").arg(key, m_codePage.name());
    return std::nullopt;
}

void ProfileDocument::insertLine(int section, int at, QByteArray bytes)
{
    Line line;
    line.edit = qint32(m_edits.size());
    m_edits.push_back(std::move(bytes));
    line.eol = m_eol;
    const size_t pos = size_t(m_sections[size_t(section)].first + at);
    if (pos == m_lines.size() && !m_lines.empty() && m_lines.back().eol == Eol::None) {
        // Keep a missing final line break missing: the new last line takes
        // over the old last line's ending.
        m_lines.back().eol = m_eol;
        line.eol = Eol::None;
    }
    m_lines.insert(m_lines.begin() + qsizetype(pos), line);
    ++m_sections[size_t(section)].count;
    for (size_t s = size_t(section) + 1; s < m_sections.size(); ++s)
        ++m_sections[s].first;
}

std::optional<QString> ProfileDocument::setValue(const QString &section, const QString &key,
                                                 const QString &value, bool *changed)
{
    if (changed)
        *changed = true;
    if (auto why = checkValue(value))
        return why;
    int s = findSection(section);
    if (s < 0) {
        if (auto why = checkSection(section))
            return why;
        if (auto why = checkKey(key))
            return why;
        s = int(m_sections.size());
        m_sections.push_back(Section{qint32(m_lines.size()), 0, false});
        insertLine(s, 0, "[" + *m_codePage.encode(trimBlanks(section)) + "]");
        NameBuffer buffer;
        QByteArray spill;
        m_sectionIndex.emplace(keep(fold(section, buffer, spill)), s);
    }
    const Section &sec = m_sections[size_t(s)];
    const int k = findKey(s, key);
    if (k >= 0) {
        Line &line = m_lines[size_t(sec.first + k)];
        const QByteArrayView old = raw(line);
        qsizetype keep = valueStart(old);
        while (keep < old.size() && isBlank(old[keep]))
            ++keep;
        QByteArray bytes;
        appendEncoded(bytes.append(old.first(keep)), value);
        const bool differs = bytes != old;
        if (changed)
            *changed = differs;
        if (!differs)
            return std::nullopt;
        if (line.edit < 0) {
            line.edit = qint32(m_edits.size());
            m_edits.push_back(std::move(bytes));
        } else {
            m_edits[size_t(line.edit)] = std::move(bytes);
        }
        return std::nullopt;
    }
    if (auto why = checkKey(key))
        return why;
    // A new key goes right after the section's last key, ahead of any blank
    // lines or comments that end the section. No key line follows it, so the
    // line numbers in the section's index stay right.
    const int at = lastKeyLine(s) + 1;
    QByteArray line = *m_codePage.encode(trimBlanks(key)) + "=";
    insertLine(s, at, appendEncoded(line, value));
    if (sec.indexed) {
        NameBuffer buffer;
        QByteArray spill;
        m_keyIndex.emplace(KeyRef{s, keep(fold(key, buffer, spill))}, at);
    }
    return std::nullopt;
}

QByteArray ProfileDocument::serialize() const
{
    // Unchanged lines are copied from the source in runs, not one by one.
    QByteArray out;
    out.reserve(m_source.size() + 256);
    out += m_bom;
    qsizetype runStart = -1, runEnd = -1;
    auto flush = [&] {
        if (runStart >= 0)
            out.append(m_source.constData() + runStart, runEnd - runStart);
        runStart = runEnd = -1;
    };
    auto eolBytes = [](Eol eol) { return eol == Eol::CrLf ? 2 : eol == Eol::Lf ? 1 : 0; };
    for (const Line &line : m_lines) {
        if (line.edit < 0 && line.eol == line.sourceEol) {
            if (line.start != runEnd)
                flush();
            if (runStart < 0)
                runStart = line.start;
            runEnd = line.start + line.length + eolBytes(line.eol);
            continue;
        }
        flush();
        out += raw(line);
        if (line.eol == Eol::CrLf)
            out += "\r\n";
        else if (line.eol == Eol::Lf)
            out += '\n';
    }
    flush();
    return out;
}
