#include "profiledocument.h"

#include <QSysInfo>
#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SALTMERE_SCAN_SSE2 1
#endif

namespace {
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks around names and values do not count. Works on QString,
// QStringView and QByteArrayView alike.
template <typename Text>
Q_ALWAYS_INLINE Text trimBlanks(const Text &s)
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



// The ASCII letters of a word of ASCII bytes, lowered all at once. For bytes
// below 0x80 neither sum carries into the next byte.
quint64 lowerWord(quint64 w)
{
    constexpr quint64 ones = 0x0101010101010101ull, high = ones * 0x80;
    const quint64 aboveZ = (w + ones * (0x7F - 'Z')) & high;
    const quint64 fromA = (w + ones * (0x80 - 'A')) & high;
    return w | ((fromA & ~aboveZ) >> 2); // 0x80 >> 2 is the case bit
}

// Calls `f(at, n)` for words that together cover `length` bytes: eight
// bytes at a time with the last word overlapping the one before, two
// overlapping words of four, or single bytes. Names are short: words read
// whole cost far less than their bytes one by one.
template <typename F>
void forWords(qsizetype length, F f)
{
    if (length >= 8) {
        for (qsizetype at = 0; at + 8 < length; at += 8)
            f(at, 8);
        f(length - 8, 8);
    } else if (length >= 4) {
        f(0, 4);
        f(length - 4, 4);
    } else {
        for (qsizetype at = 0; at < length; ++at)
            f(at, 1);
    }
}

// The hash of a folded name; `word(at, n)` gives its n bytes at `at` as a
// little-endian number, lowered: from the file's bytes they are loaded, from
// the caller's text put together.
template <typename Word>
quint32 hashWords(qsizetype length, Word word)
{
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(length);
    forWords(length, [&](qsizetype at, int n) {
        h = (h ^ word(at, n)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    });
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return quint32(h ^ (h >> 32));
}

quint64 load(const char *p, int n)
{
    return n == 8 ? qFromLittleEndian<quint64>(p) : n == 4 ? qFromLittleEndian<quint32>(p) : quint8(*p);
}

constexpr quint64 highBits = 0x8080808080808080ull;
constexpr quint64 highUnits = 0xFF80FF80FF80FF80ull;

// The low bytes of `n` (8, 4 or 1) 16-bit units next to each other, as a
// little-endian number; the units themselves are or-ed into `seen`, so that
// a unit above 0x7F shows in `seen & highUnits`.
quint64 packUnits(const char16_t *p, int n, quint64 &seen)
{
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian && n > 1) {
        // Four units at a time.
        auto pack = [&](const char16_t *four) {
            quint64 q;
            std::memcpy(&q, four, 8);
            seen |= q;
            q = (q | (q >> 8)) & 0x0000FFFF0000FFFFull;
            return (q | (q >> 16)) & 0xFFFFFFFFull;
        };
        return n == 8 ? pack(p) | pack(p + 4) << 32 : pack(p);
    }
    quint64 w = 0;
    for (int i = 0; i < n; ++i) {
        seen |= p[i];
        w |= quint64(quint8(p[i])) << (8 * i);
    }
    return w;
}

bool isAscii(QByteArrayView s)
{
    quint64 seen = 0;
    forWords(s.size(), [&](qsizetype at, int n) { seen |= load(s.data() + at, n); });
    return (seen & highBits) == 0;
}

char16_t foldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
// Two names, each trimmed, the same but for the case of ASCII letters.
bool sameFolded(QStringView own, QStringView wanted)
{
    if (own.size() != wanted.size())
        return false;
    for (qsizetype i = 0; i < own.size(); ++i)
        if (foldAscii(own[i].unicode()) != foldAscii(wanted[i].unicode()))
            return false;
    return true;
}

const QByteArray utf8Bom("\xEF\xBB\xBF");

// Where a line that starts at `pos` ends (its first '\n' or '\r', `size`
// when it has none) and its first '=' (-1: none). One pass over the line
// for both: lines are short, and a search of its own for each byte costs
// more than the line's bytes.
struct LineScan {
    qsizetype end;
    qsizetype equals;
};

LineScan scanLine(const char *data, qsizetype pos, qsizetype size)
{
    qsizetype equals = -1;
#ifdef SALTMERE_SCAN_SSE2
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), eq = _mm_set1_epi8('=');
    for (; pos + 16 <= size; pos += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + pos));
        const uint breaks = uint(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        uint equalSigns = uint(_mm_movemask_epi8(_mm_cmpeq_epi8(v, eq)));
        if (breaks)
            equalSigns &= (1u << qCountTrailingZeroBits(breaks)) - 1;
        if (equals < 0 && equalSigns)
            equals = pos + qCountTrailingZeroBits(equalSigns);
        if (breaks)
            return {pos + qCountTrailingZeroBits(breaks), equals};
    }
#endif
    for (; pos < size; ++pos) {
        const char c = data[pos];
        if (c == '\n' || c == '\r')
            return {pos, equals};
        if (c == '=' && equals < 0)
            equals = pos;
    }
    return {size, equals};
}
// The number of lines scanLine() will find in a file whose lines end alike,
// for one allocation of the lines: LFs, or for a file of CRs alone its CRs;
// one more for a last line without a line break.
qsizetype lineCount(const char *data, qsizetype size)
{
    qsizetype lf = 0, cr = 0, pos = 0;
#ifdef SALTMERE_SCAN_SSE2
    // Counted in bytes, a match being -1, for at most 255 blocks at a time,
    // then summed: no population count, which older processors lack.
    const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    while (pos + 16 <= size) {
        __m128i lfBytes = zero, crBytes = zero;
        for (int i = 0; i < 255 && pos + 16 <= size; ++i, pos += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + pos));
            lfBytes = _mm_sub_epi8(lfBytes, _mm_cmpeq_epi8(v, lfs));
            crBytes = _mm_sub_epi8(crBytes, _mm_cmpeq_epi8(v, crs));
        }
        alignas(16) quint64 sums[2];
        _mm_store_si128(reinterpret_cast<__m128i *>(sums), _mm_sad_epu8(lfBytes, zero));
        lf += qsizetype(sums[0] + sums[1]);
        _mm_store_si128(reinterpret_cast<__m128i *>(sums), _mm_sad_epu8(crBytes, zero));
        cr += qsizetype(sums[0] + sums[1]);
    }
#endif
    for (; pos < size; ++pos) {
        lf += data[pos] == '\n';
        cr += data[pos] == '\r';
    }
    return (lf ? lf : cr) + 1;
}
} // namespace

qint32 ProfileDocument::eolBytes(Eol eol) { return eol == Eol::CrLf ? 2 : eol == Eol::None ? 0 : 1; }

void ProfileDocument::NameIndex::reserve(qsizetype items)
{
    qsizetype size = 16;
    while (3 * size < 4 * items)
        size *= 2;
    m_slots = QList<Slot>(size, Slot{});
}

void ProfileDocument::NameIndex::grow()
{
    QList<Slot> old(qMax<qsizetype>(16, m_slots.size() * 2));
    old.swap(m_slots);
    const size_t mask = size_t(m_slots.size()) - 1;
    for (const Slot &s : std::as_const(old)) {
        if (s.item < 0)
            continue;
        size_t i = s.hash & mask;
        while (m_slots[i].item >= 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

template <typename Same>
qint32 ProfileDocument::NameIndex::find(quint32 hash, Same same) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = size_t(m_slots.size()) - 1;
    for (size_t i = hash & mask; m_slots[i].item >= 0; i = (i + 1) & mask)
        if (m_slots[i].hash == hash && same(m_slots[i].item))
            return m_slots[i].item;
    return -1;
}

template <typename Same>
bool ProfileDocument::NameIndex::insertFirst(quint32 hash, qint32 item, Same same)
{
    // At most three quarters full, so that a probe ends soon.
    if (4 * (m_used + 1) > 3 * qsizetype(m_slots.size()))
        grow();
    const size_t mask = size_t(m_slots.size()) - 1;
    size_t i = hash & mask;
    for (; m_slots[i].item >= 0; i = (i + 1) & mask)
        if (m_slots[i].hash == hash && same(m_slots[i].item))
            return false;
    m_slots[i] = Slot{hash, item};
    ++m_used;
    return true;
}

ProfileDocument::ProfileDocument(CodePage codePage) : m_codePage(std::move(codePage))
{
    m_sections.push_back(Section{});
}

quint32 ProfileDocument::hashName(QStringView name)
{
    const QStringView trimmed = trimBlanks(name);
    quint64 seen = 0;
    const quint32 hash = hashWords(trimmed.size(), [&](qsizetype at, int n) {
        return lowerWord(packUnits(trimmed.utf16() + at, n, seen));
    });
    if ((seen & highUnits) == 0)
        return hash;
    QString folded = trimmed.toString();
    for (QChar &f : folded)
        f = QChar(foldAscii(f.unicode()));
    const QByteArray utf8 = folded.toUtf8();
    return hashWords(utf8.size(), [&](qsizetype at, int n) { return load(utf8.constData() + at, n); });
}

// A name in the file is decoded first unless it is plain ASCII: in GBK the
// second byte of a character may be an ASCII letter, which must not be folded.
quint32 ProfileDocument::hashRaw(QByteArrayView raw) const
{
    const QByteArrayView name = trimBlanks(raw);
    quint64 seen = 0;
    const quint32 hash = hashWords(name.size(), [&](qsizetype at, int n) {
        const quint64 w = load(name.data() + at, n);
        seen |= w;
        return lowerWord(w);
    });
    if ((seen & highBits) == 0)
        return hash;
    return hashName(m_codePage.decode(name));
}

bool ProfileDocument::sameName(QByteArrayView raw, QStringView name) const
{
    const QByteArrayView own = trimBlanks(raw);
    const QStringView wanted = trimBlanks(name);
    if (own.size() == wanted.size()) {
        // Both plain ASCII, compared a word at a time.
        quint64 seen = 0, units = 0, differ = 0;
        forWords(own.size(), [&](qsizetype at, int n) {
            const quint64 w = load(own.data() + at, n);
            seen |= w;
            differ |= lowerWord(w) ^ lowerWord(packUnits(wanted.utf16() + at, n, units));
        });
        if ((seen & highBits) == 0)
            return differ == 0 && (units & highUnits) == 0;
    } else if (isAscii(own)) {
        return false; // a plain ASCII name is only a name of as many characters
    }
    return sameFolded(QStringView(m_codePage.decode(own)), wanted);
}

std::optional<QByteArrayView> ProfileDocument::asciiHeaderName(QByteArrayView text)
{
    const qsizetype open = std::find(text.begin(), text.end(), '[') - text.begin();
    qsizetype close = text.size();
    while (--close > open && text[close] != ']') {
    }
    if (close <= open)
        return std::nullopt;
    return text.sliced(open + 1, close - open - 1);
}

// ']' can be the second byte of a GBK character: a header that is not plain
// ASCII is decoded before its brackets are looked for. Blanks before the '['
// are single bytes either way.
std::optional<QString> ProfileDocument::headerName(QByteArrayView text) const
{
    const qsizetype open = text.indexOf('[');
    const QString decoded = m_codePage.decode(text);
    const qsizetype close = decoded.lastIndexOf(QLatin1Char(']'));
    if (close <= open)
        return std::nullopt;
    return decoded.sliced(open + 1, close - open - 1);
}

bool ProfileDocument::readHeader(QByteArrayView text, Section &section) const
{
    if (!isAscii(text)) {
        const auto name = headerName(text);
        if (!name)
            return false;
        section.nameLength = -1;
        section.hash = hashName(*name);
        return true;
    }
    const auto raw = asciiHeaderName(text);
    if (!raw)
        return false;
    const QByteArrayView name = trimBlanks(*raw);
    section.name = qint32(name.data() - text.data());
    section.nameLength = qint32(name.size());
    section.hash = hashRaw(name);
    return true;
}

QString ProfileDocument::sectionName(qint32 section) const
{
    const Section &sec = m_sections[size_t(section)];
    const QByteArrayView text = raw(m_lines[size_t(sec.header)]);
    if (sec.nameLength >= 0)
        return QString::fromLatin1(text.sliced(sec.name, sec.nameLength));
    return headerName(text).value_or(QString());
}

bool ProfileDocument::isSection(qint32 section, QStringView name) const
{
    const Section &sec = m_sections[size_t(section)];
    if (sec.nameLength >= 0)
        return sameName(raw(m_lines[size_t(sec.header)]).sliced(sec.name, sec.nameLength), name);
    return sameFolded(trimBlanks(QStringView(sectionName(section))), trimBlanks(name));
}

void ProfileDocument::indexSection(qint32 section)
{
    std::optional<QString> name; // needed only where another section has the same hash
    const bool first = m_sectionIndex.insertFirst(m_sections[size_t(section)].hash, section, [&](qint32 s) {
        if (!name)
            name = sectionName(section);
        return isSection(s, *name);
    });
    m_sections[size_t(section)].indexed = first;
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
    // Made at once and filled in place: no room to spare, and none of a
    // list's growing per line.
    doc.m_lines.resize(lineCount(data + pos, size - pos));
    Line *lines = doc.m_lines.data();
    qsizetype count = 0;
    // Gathered apart, as are the lines, and put into the document at the end.
    std::vector<Section> sections{doc.m_sections.cbegin(), doc.m_sections.cend()};
    bool eolSeen = false;
    while (pos < size) {
        if (count == doc.m_lines.size()) { // line breaks of more than one kind
            doc.m_lines.resize(2 * count);
            lines = doc.m_lines.data();
        }
        const qint32 number = qint32(count);
        // A line ends at LF, CR LF or a CR alone, as Windows reads these
        // files: one saved with CR line breaks is not one long line.
        const LineScan scan = scanLine(data, pos, size);
        Line &line = lines[count++];
        line.start = qint32(pos);
        line.length = qint32(scan.end - pos);
        if (scan.end == size) {
            pos = size;
        } else if (data[scan.end] == '\n') {
            line.eol = Eol::Lf;
            pos = scan.end + 1;
        } else if (scan.end + 1 < size && data[scan.end + 1] == '\n') {
            line.eol = Eol::CrLf;
            pos = scan.end + 2;
        } else {
            line.eol = Eol::Cr;
            pos = scan.end + 1;
        }
        if (!eolSeen && line.eol != Eol::None) {
            doc.m_eol = line.eol;
            eolSeen = true;
        }
        line.sourceEol = line.eol;
        line.section = qint32(sections.size() - 1);

        // '[', ';' and '=' never occur as the second byte of a double-byte
        // character in the code pages the game uses, so raw bytes can be
        // searched for them as the first byte of a line and for '='; names
        // are decoded before they are folded.
        const QByteArrayView text(data + line.start, line.length);
        qsizetype first = 0;
        while (first < text.size() && isBlank(text[first]))
            ++first;
        if (first == text.size() || text[first] == ';')
            continue;
        if (text[first] == '[') {
            Section section{number, number + 1, number, number};
            if (!doc.readHeader(text, section))
                continue;
            line.section = qint32(sections.size());
            sections.back().end = number;
            sections.push_back(section);
        } else {
            // Keys before the first header belong to no section and are never
            // looked up. Blanks are no '=': the line's first one is the key's.
            if (scan.equals < 0 || line.section == 0)
                continue;
            line.value = qint32(scan.equals - line.start + 1);
            sections.back().lastRead = sections.back().lastKey = number;
        }
    }
    doc.m_lines.resize(count);
    doc.m_sourceLines = qint32(count);
    sections.back().end = doc.m_sourceLines;
    doc.m_sections = QList<Section>(sections.cbegin(), sections.cend());
    // Indexed once they are all known, in file order: the first of a name wins.
    doc.m_sectionIndex.reserve(doc.m_sections.size());
    for (qint32 s = 1; s < qint32(doc.m_sections.size()); ++s)
        doc.indexSection(s);
    doc.m_last = doc.m_sourceLines - 1;
    return doc;
}

std::vector<ProfileDocument::Entry> ProfileDocument::entries() const
{
    std::vector<Entry> out;
    std::vector<QString> seen; // the section's key names, ASCII letters folded
    for (qint32 s = 1; s < qint32(m_sections.size()); ++s) {
        const Section &sec = m_sections[size_t(s)];
        if (!sec.indexed)
            continue;
        const QString section = trimBlanks(QStringView(sectionName(s))).toString();
        seen.clear();
        for (qint32 i = sec.header + 1; i < sec.end; ++i) {
            const Line &line = m_lines[size_t(i)];
            if (line.value <= 0)
                continue;
            const QString key = m_codePage.decode(trimBlanks(raw(line).first(line.value - 1)));
            QString folded = key;
            for (QChar &c : folded)
                c = QChar(foldAscii(c.unicode()));
            if (key.isEmpty() || std::find(seen.begin(), seen.end(), folded) != seen.end())
                continue;
            seen.push_back(std::move(folded));
            out.push_back({section, key, valueText(line)});
        }
    }
    return out;
}

QByteArrayView ProfileDocument::raw(const Line &line) const
{
    return QByteArrayView((line.written ? m_written.data() : m_source.constData()) + line.start, line.length);
}

qint32 ProfileDocument::findSection(QStringView name) const
{
    return m_sectionIndex.find(hashName(name), [&](qint32 s) { return isSection(s, name); });
}

// A section's keys are next to its header: looking through them costs less
// than a key index, which every read would have to fill.
qint32 ProfileDocument::findKey(qint32 section, QStringView key, QByteArrayView exact) const
{
    // No code page makes more characters of a name than it has bytes: the
    // bytes before "=" spare comparing most names that are too short.
    const QStringView wanted = trimBlanks(key);
    const Section &sec = m_sections[size_t(section)];
    // In a long section a plain ASCII name, the usual one, is lowered once
    // here rather than once for every line it is compared with.
    QVarLengthArray<char, 64> lowered;
    bool ascii = sec.end - sec.header > 8;
    if (ascii) {
        lowered.resize(wanted.size());
        for (qsizetype i = 0; i < wanted.size() && ascii; ++i) {
            const char16_t c = wanted[i].unicode();
            ascii = c < 0x80;
            lowered[i] = char(foldAscii(c));
        }
    }
    auto isKey = [&](const Line &line) {
        if (line.value <= wanted.size())
            return false;
        const QByteArrayView name = raw(line).first(line.value - 1);
        if (!exact.isEmpty() && name.size() == exact.size() &&
            std::memcmp(name.data(), exact.data(), size_t(exact.size())) == 0)
            return true;
        if (ascii) {
            const QByteArrayView own = trimBlanks(name);
            if (own.size() == wanted.size()) {
                quint64 seen = 0, differ = 0;
                forWords(own.size(), [&](qsizetype at, int n) {
                    const quint64 w = load(own.data() + at, n);
                    seen |= w;
                    differ |= lowerWord(w) ^ load(lowered.constData() + at, n);
                });
                if ((seen & highBits) == 0)
                    return differ == 0;
            } else if (isAscii(own)) {
                return false; // a plain ASCII name is only a name of as many characters
            }
        }
        return sameName(name, wanted);
    };
    for (qint32 i = sec.header + 1; i < sec.end; ++i)
        if (isKey(m_lines[size_t(i)]))
            return i;
    // Keys added since the read follow the last key read, one after another.
    for (qint32 i = m_lines[size_t(sec.lastRead)].inserted; i != 0 && m_lines[size_t(i)].section == section;
         i = m_lines[size_t(i)].inserted)
        if (isKey(m_lines[size_t(i)]))
            return i;
    return -1;
}

QString ProfileDocument::valueText(const Line &line) const
{
    // Blanks are single bytes that no double-byte character ends with.
    QString v = m_codePage.decode(trimBlanks(raw(line).sliced(line.value)));
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

qint32 ProfileDocument::sectionNamed(const QString &section) const
{
    if (m_lastSection >= 0 && m_lastSectionName.size() == section.size() &&
        std::memcmp(m_lastSectionName.constData(), section.constData(), size_t(section.size()) * 2) == 0)
        return m_lastSection;
    const qint32 next = m_lastSection + 1;
    const qint32 s = m_lastSection >= 0 && next < qint32(m_sections.size()) && m_sections[size_t(next)].indexed &&
                             isSection(next, section)
                         ? next
                         : findSection(section);
    // Sections are only ever added, so a section found stays where it is.
    if (s >= 0) {
        m_lastSectionName.resize(section.size());
        std::memcpy(m_lastSectionName.data(), section.constData(), size_t(section.size()) * 2);
        m_lastSection = s;
    }
    return s;
}

qint32 ProfileDocument::findLine(const QString &section, const QString &key) const
{
    const qint32 s = sectionNamed(section);
    return s < 0 ? -1 : findKey(s, key);
}

std::optional<QString> ProfileDocument::value(const QString &section, const QString &key) const
{
    const qint32 k = findLine(section, key);
    if (k < 0)
        return std::nullopt;
    return valueText(m_lines[size_t(k)]);
}

bool ProfileDocument::hasValue(const QString &section, const QString &key) const
{
    return lineHasValue(findLine(section, key));
}

namespace {
// A value or name this file cannot hold, which one, and in which code page.
// The document does not know its file: whoever stores into it names the file.
Error refused(Error::Cause cause, const QString &text = QString(), const QString &codePage = QString())
{
    Error e = Error::of(Error::Kind::Modify, QString(), cause);
    e.other = text;
    e.reason = codePage;
    return e;
}
} // namespace

Result<void> ProfileDocument::checkValue(const QString &value) const
{
    if (hasLineBreakOrNul(value))
        return refused(Error::Cause::ValueLineBreak);
    if (!m_codePage.canEncode(value))
        return refused(Error::Cause::NotInCodePage, value, m_codePage.name());
    return {};
}

Result<void> ProfileDocument::checkSection(const QString &section) const
{
    if (trimBlanks(QStringView(section)).isEmpty() || hasLineBreakOrNul(section) ||
        section.contains(QLatin1Char(']')))
        return refused(Error::Cause::SectionUnwritable, section);
    if (!m_codePage.canEncode(section))
        return refused(Error::Cause::NotInCodePage, section, m_codePage.name());
    return {};
}

Result<void> ProfileDocument::checkKey(const QString &key) const
{
    const QStringView k = trimBlanks(QStringView(key));
    if (k.isEmpty() || hasLineBreakOrNul(key) || key.contains(QLatin1Char('=')) ||
        k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('[')))
        return refused(Error::Cause::KeyUnwritable, key);
    if (!m_codePage.canEncode(key))
        return refused(Error::Cause::NotInCodePage, key, m_codePage.name());
    return {};
}

void ProfileDocument::touch(qint32 line)
{
    // Edits mostly come in file order: the place is usually the end.
    const auto at = m_touched.empty() || m_touched.back().line < line
                        ? m_touched.end()
                        : std::lower_bound(m_touched.begin(), m_touched.end(), line,
                                           [](const Touched &t, qint32 l) { return t.line < l; });
    if (at != m_touched.end() && at->line == line)
        return;
    const Line &l = m_lines[size_t(line)];
    m_touched.insert(at, Touched{line, l.start, l.start + l.length + eolBytes(l.sourceEol)});
}

qint32 ProfileDocument::insertLine(qint32 after, QByteArrayView bytes)
{
    const qint32 number = qint32(m_lines.size());
    Line line;
    line.written = true;
    line.start = qint32(m_written.size());
    line.length = qint32(bytes.size());
    m_written.append(bytes.data(), size_t(bytes.size()));
    line.eol = m_eol;
    if (after >= 0) {
        Line &before = m_lines[size_t(after)];
        line.inserted = before.inserted;
        before.inserted = number;
        if (after == m_last && before.eol == Eol::None) {
            // Keep a missing final line break missing: the new last line
            // takes over the old last line's ending.
            before.eol = m_eol;
            line.eol = Eol::None;
        }
        if (after < m_sourceLines)
            touch(after);
    }
    if (after == m_last)
        m_last = number;
    m_lines.push_back(line);
    return number;
}

Result<void> ProfileDocument::encodeValue(const QString &value, Encoded &encoded) const
{
    // Values are mostly plain ASCII numbers: those need no conversion, and of
    // the checks only the one for line breaks, made on the way.
    encoded.resize(value.size());
    char16_t seen = 0;
    bool lineBreak = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        seen |= c;
        lineBreak = lineBreak || c == u'\n' || c == u'\r' || c == 0;
        encoded[i] = char(c);
    }
    if (seen >= 0x80 || lineBreak) {
        if (auto checked = checkValue(value); checked.failed())
            return checked;
        const QByteArray bytes = *m_codePage.encode(value);
        encoded.resize(bytes.size());
        std::memcpy(encoded.data(), bytes.constData(), size_t(bytes.size()));
    }
    return {};
}

Result<void> ProfileDocument::setValue(const QString &section, const QString &key, const QString &value,
                                       bool *changed)
{
    if (changed)
        *changed = true;
    Encoded encoded;
    if (auto checked = encodeValue(value, encoded); checked.failed())
        return checked;
    qint32 s = sectionNamed(section);
    if (s < 0) {
        if (auto checked = checkSection(section); checked.failed())
            return checked;
        if (auto checked = checkKey(key); checked.failed())
            return checked;
        const qint32 header = insertLine(m_last, "[" + *m_codePage.encode(trimBlanks(section)) + "]");
        s = qint32(m_sections.size());
        Section added{header, header + 1, header, header}; // no line read: none to look through
        readHeader(raw(m_lines[size_t(header)]), added);
        m_sections.push_back(added);
        m_lines[size_t(header)].section = s;
        indexSection(s);
    }
    return store(s, key, encoded, changed);
}

bool ProfileDocument::lineHasValue(qint32 k) const
{
    if (k < 0)
        return false;
    // As valueText() reads it: blanks are single bytes, and so are the quotes
    // it drops; any other byte decodes to at least one character.
    const Line &line = m_lines[size_t(k)];
    const QByteArrayView v = trimBlanks(raw(line).sliced(line.value));
    return !(v.isEmpty() || (v.size() == 2 && (v[0] == '"' || v[0] == '\'') && v[1] == v[0]));
}

Result<void> ProfileDocument::setInNumberedSections(const QString &prefix, int count, const QString &present,
                                                    const QString &orElse, const QString &key, const QString &value,
                                                    bool *changed)
{
    if (changed)
        *changed = false;
    Encoded encoded;
    if (auto checked = encodeValue(value, encoded); checked.failed())
        return checked;
    // Names as plain ASCII bytes, when they are: a name in the file spelt
    // byte for byte as asked is that name, without a comparison that allows
    // for case, blanks and code pages. Any other spelling is compared as a
    // lookup compares it.
    auto exactBytes = [](const QString &name) {
        QByteArray bytes;
        for (const QChar c : name) {
            if (c.unicode() >= 0x80 || isBlank(c))
                return QByteArray();
            bytes += char(c.unicode());
        }
        return bytes;
    };
    const QByteArray prefixBytes = exactBytes(prefix), presentBytes = exactBytes(present),
                     orElseBytes = exactBytes(orElse), keyBytes = exactBytes(key);
    QString section = prefix; // one name, its number rewritten for each section
    char digits[12];
    qint32 last = -1;
    for (int i = 0; i < count; ++i) {
        const char *end = std::to_chars(digits, digits + sizeof digits, i).ptr;
        const qsizetype length = prefix.size() + (end - digits);
        // Mostly the section after the last one found, as the lookup tries
        // first: the first of its name, its name the one asked for.
        qint32 s = -1;
        const qint32 next = last + 1;
        // Read without writing: a document shared with its cached parse
        // stays shared until a value really changes.
        const auto &sections = std::as_const(m_sections);
        if (last >= 0 && !prefixBytes.isEmpty() && next < qint32(sections.size()) &&
            sections[size_t(next)].indexed && sections[size_t(next)].nameLength == length) {
            const Section &sec = sections[size_t(next)];
            const QByteArrayView name = raw(std::as_const(m_lines)[size_t(sec.header)]).sliced(sec.name, sec.nameLength);
            if (std::memcmp(name.data(), prefixBytes.constData(), size_t(prefixBytes.size())) == 0 &&
                std::memcmp(name.data() + prefixBytes.size(), digits, size_t(end - digits)) == 0)
                s = next;
        }
        if (s < 0) {
            section.resize(length);
            QChar *out = section.data() + prefix.size();
            for (const char *d = digits; d != end; ++d)
                *out++ = QLatin1Char(*d);
            s = sectionNamed(section);
        }
        if (s < 0)
            break;
        last = s;
        if (!lineHasValue(findKey(s, present, presentBytes))) {
            if (!lineHasValue(findKey(s, orElse, orElseBytes)))
                break;
            continue;
        }
        bool one = true;
        if (auto stored = store(s, key, encoded, &one, keyBytes); stored.failed())
            return stored;
        if (changed)
            *changed = *changed || one;
    }
    return {};
}

Result<void> ProfileDocument::store(qint32 s, const QString &key, const Encoded &encoded, bool *changed,
                                    QByteArrayView exactKey)
{
    const qint32 k = findKey(s, key, exactKey);
    if (k >= 0) {
        // Read without writing first: an unchanged value leaves the lines
        // shared with the cached parse.
        const Line &current = std::as_const(m_lines)[size_t(k)];
        const QByteArrayView old = raw(current);
        qsizetype keep = current.value;
        while (keep < old.size() && isBlank(old[keep]))
            ++keep;
        if (old.sliced(keep) == QByteArrayView(encoded.constData(), encoded.size())) {
            if (changed)
                *changed = false;
            return {};
        }
        if (k < m_sourceLines)
            touch(k);
        // The line's bytes up to the value stay as they are. They may lie in
        // m_written itself, which its append() allows for.
        const qint32 at = qint32(m_written.size());
        Line &line = m_lines[size_t(k)];
        m_written.append(raw(line).data(), size_t(keep));
        m_written.append(encoded.constData(), size_t(encoded.size()));
        line.written = true;
        line.start = at;
        line.length = qint32(keep + encoded.size());
        return {};
    }
    if (auto checked = checkKey(key); checked.failed())
        return checked;
    // A new key goes right after the section's last key, ahead of any blank
    // lines or comments that end the section.
    const QByteArray keyBytes = *m_codePage.encode(trimBlanks(key));
    QByteArray line = keyBytes + '=';
    const qint32 added = insertLine(m_sections[size_t(s)].lastKey, line.append(encoded.constData(), encoded.size()));
    m_sections[size_t(s)].lastKey = added;
    m_lines[size_t(added)].section = s;
    m_lines[size_t(added)].value = qint32(keyBytes.size() + 1);
    return {};
}

template <typename Put>
void ProfileDocument::write(Put put) const
{
    auto putOne = [&](const Line &line) {
        put(raw(line).data(), line.length);
        put(line.eol == Eol::Cr ? "\r" : line.eol == Eol::CrLf ? "\r\n" : "\n", eolBytes(line.eol));
    };
    // A line, then the lines added after it.
    auto putLine = [&](const Line &line) {
        putOne(line);
        for (qint32 i = line.inserted; i != 0; i = m_lines[size_t(i)].inserted)
            putOne(m_lines[size_t(i)]);
    };
    put(m_bom.constData(), m_bom.size());
    // Unchanged lines are copied from the source in runs, not one by one.
    qsizetype done = m_bom.size();
    for (const Touched &t : m_touched) {
        put(m_source.constData() + done, t.start - done);
        putLine(m_lines[size_t(t.line)]);
        done = t.end;
    }
    put(m_source.constData() + done, m_source.size() - done);
    if (m_sourceLines == 0 && !m_lines.empty())
        putLine(m_lines[0]); // a file that was empty: everything was added after nothing
}

QByteArray ProfileDocument::serialize() const
{
    qsizetype size = 0;
    write([&size](const char *, qsizetype n) { size += n; });
    QByteArray out(size, Qt::Uninitialized);
    char *o = out.data();
    write([&o](const char *bytes, qsizetype n) {
        std::memcpy(o, bytes, size_t(n));
        o += n;
    });
    return out;
}
