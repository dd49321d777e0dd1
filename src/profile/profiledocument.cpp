#include "profiledocument.h"

namespace {
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool hasLineBreakOrNul(const QString &s)
{
    for (QChar c : s)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return true;
    return false;
}

const QByteArray utf8Bom("\xEF\xBB\xBF");
} // namespace

ProfileDocument::ProfileDocument(CodePage codePage) : m_codePage(std::move(codePage))
{
    m_sections.emplace_back();
}

QString ProfileDocument::foldCase(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

ProfileDocument ProfileDocument::parse(const QByteArray &bytes, const CodePage &codePage)
{
    QByteArray body = bytes;
    std::optional<CodePage> cp;
    if (body.startsWith(utf8Bom))
        cp = CodePage::byName(QStringLiteral("UTF-8"));
    ProfileDocument doc(cp ? *cp : codePage);
    if (cp) {
        doc.m_bom = utf8Bom;
        body.remove(0, utf8Bom.size());
    }

    bool eolSeen = false;
    qsizetype pos = 0;
    while (pos < body.size()) {
        qsizetype nl = body.indexOf('\n', pos);
        QByteArray raw, eol;
        if (nl < 0) {
            raw = body.mid(pos);
            pos = body.size();
        } else {
            raw = body.mid(pos, nl - pos);
            eol = "\n";
            if (raw.endsWith('\r')) {
                raw.chop(1);
                eol = "\r\n";
            }
            pos = nl + 1;
            if (!eolSeen) {
                doc.m_eol = eol;
                eolSeen = true;
            }
        }
        doc.addLine(std::move(raw), std::move(eol));
    }
    return doc;
}

void ProfileDocument::addLine(QByteArray raw, QByteArray eol)
{
    Line line{std::move(raw), std::move(eol), -1};
    // '[' and '=' never occur as the second byte of a double-byte character in
    // the code pages the game uses, so the raw bytes can be searched for them;
    // names are decoded before they are compared.
    qsizetype first = 0;
    while (first < line.raw.size() && (line.raw[first] == ' ' || line.raw[first] == '\t'))
        ++first;
    if (first < line.raw.size() && line.raw[first] == '[') {
        const QString text = m_codePage.decode(line.raw);
        const qsizetype open = text.indexOf(QLatin1Char('['));
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        if (close > open) {
            const QString name = foldCase(trimBlanks(text.mid(open + 1, close - open - 1)));
            m_sections.emplace_back();
            m_sections.back().lines.push_back(std::move(line));
            if (!m_sectionIndex.contains(name))
                m_sectionIndex.insert(name, int(m_sections.size() - 1));
            return;
        }
    } else if (first < line.raw.size() && line.raw[first] != ';') {
        const qsizetype eq = line.raw.indexOf('=');
        if (eq >= 0) {
            line.valueStart = int(eq + 1);
            Section &section = m_sections.back();
            const QString key = foldCase(trimBlanks(m_codePage.decode(line.raw.left(eq))));
            const int index = int(section.lines.size());
            if (!section.keys.contains(key))
                section.keys.insert(key, index);
            section.lastKeyLine = index;
        }
    }
    m_sections.back().lines.push_back(std::move(line));
}

QString ProfileDocument::valueText(const Line &line) const
{
    QString v = trimBlanks(m_codePage.decode(line.raw.mid(line.valueStart)));
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

std::optional<QString> ProfileDocument::value(const QString &section, const QString &key) const
{
    const auto s = m_sectionIndex.constFind(foldCase(trimBlanks(section)));
    if (s == m_sectionIndex.constEnd())
        return std::nullopt;
    const Section &sec = m_sections[size_t(*s)];
    const auto k = sec.keys.constFind(foldCase(trimBlanks(key)));
    if (k == sec.keys.constEnd())
        return std::nullopt;
    return valueText(sec.lines[size_t(*k)]);
}

std::optional<QString> ProfileDocument::check(const QString &section, const QString &key,
                                              const QString &value) const
{
    if (hasLineBreakOrNul(value))
        return QStringLiteral("值中含有换行符，写入会破坏文件的行结构");
    if (trimBlanks(section).isEmpty() || hasLineBreakOrNul(section) || section.contains(QLatin1Char(']')))
        return QStringLiteral("节名“%1”不能写入配置文件").arg(section);
    const QString k = trimBlanks(key);
    if (k.isEmpty() || hasLineBreakOrNul(key) || key.contains(QLatin1Char('=')) ||
        k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('[')))
        return QStringLiteral("键名“%1”不能写入配置文件").arg(key);
    for (const QString *text : {&section, &key, &value})
        if (!m_codePage.encode(*text))
            return QStringLiteral("“%1”含有代码页 %2 无法表示的字符").arg(*text, m_codePage.name());
    return std::nullopt;
}

void ProfileDocument::insertLine(Section &section, int at, QByteArray raw)
{
    Line line{std::move(raw), m_eol, -1};
    const bool atFileEnd = &section == &m_sections.back() && size_t(at) == section.lines.size();
    if (atFileEnd) {
        // Keep a missing final line break missing: the new last line takes
        // over the old last line's ending.
        Line *prev = nullptr;
        for (auto it = m_sections.rbegin(); it != m_sections.rend() && !prev; ++it)
            if (!it->lines.empty())
                prev = &it->lines.back();
        if (prev && prev->eol.isEmpty()) {
            prev->eol = m_eol;
            line.eol.clear();
        }
    }
    section.lines.insert(section.lines.begin() + at, std::move(line));
}

std::optional<QString> ProfileDocument::setValue(const QString &section, const QString &key,
                                                 const QString &value, bool *changed)
{
    if (changed)
        *changed = true;
    if (auto why = check(section, key, value))
        return why;
    const QByteArray encoded = *m_codePage.encode(value);
    const QString sectionName = foldCase(trimBlanks(section));
    const QString keyName = foldCase(trimBlanks(key));

    auto s = m_sectionIndex.constFind(sectionName);
    if (s == m_sectionIndex.constEnd()) {
        m_sections.emplace_back();
        Section &sec = m_sections.back();
        insertLine(sec, 0, "[" + *m_codePage.encode(trimBlanks(section)) + "]");
        s = m_sectionIndex.insert(sectionName, int(m_sections.size() - 1));
    }
    Section &sec = m_sections[size_t(*s)];
    const auto k = sec.keys.constFind(keyName);
    if (k != sec.keys.constEnd()) {
        Line &line = sec.lines[size_t(*k)];
        qsizetype keep = line.valueStart;
        while (keep < line.raw.size() && (line.raw[keep] == ' ' || line.raw[keep] == '\t'))
            ++keep;
        QByteArray raw = line.raw.left(keep) + encoded;
        if (changed)
            *changed = raw != line.raw;
        line.raw = std::move(raw);
        return std::nullopt;
    }
    // A new key goes right after the section's last key, ahead of any blank
    // lines or comments that end the section.
    const int at = sec.lastKeyLine + 1;
    insertLine(sec, at, *m_codePage.encode(trimBlanks(key)) + "=" + encoded);
    sec.lines[size_t(at)].valueStart = int(sec.lines[size_t(at)].raw.size() - encoded.size());
    sec.keys.insert(keyName, at);
    sec.lastKeyLine = at;
    return std::nullopt;
}

QByteArray ProfileDocument::serialize() const
{
    QByteArray out = m_bom;
    for (const Section &sec : m_sections)
        for (const Line &line : sec.lines)
            out += line.raw + line.eol;
    return out;
}
