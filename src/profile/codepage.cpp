#include "codepage.h"

#include <QStringDecoder>
#include <QSysInfo>
#include <QStringEncoder>

#ifdef _WIN32
#include <windows.h>
#else
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <vector>
#endif

namespace {
bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool isUtf8Name(const QString &name)
{
    const QString n = name.toLower().remove(QLatin1Char('-'));
    return n == QLatin1String("utf8") || n == QLatin1String("65001");
}
} // namespace

#ifdef _WIN32
struct CodePage::Converter {
    UINT cp = 0;
};

static UINT windowsCodePage(const QString &name)
{
    static const struct {
        const char *name;
        UINT codePage;
    } known[] = {{"GBK", 936},        {"CP936", 936},       {"GB2312", 936},   {"BIG5", 950},
                 {"CP950", 950},      {"SHIFT_JIS", 932},   {"CP932", 932},    {"GB18030", 54936},
                 {"ASCII", 20127},    {"US-ASCII", 20127},  {"LATIN1", 28591}, {"ISO-8859-1", 28591},
                 {"UTF-7", 65000}};
    const QString n = name.toUpper();
    for (const auto &k : known)
        if (n == QLatin1String(k.name))
            return k.codePage;
    if (n.startsWith(QLatin1String("CP")))
        return n.mid(2).toUInt();
    return n.toUInt();
}
#else
struct CodePage::Converter {
    // To UCS-4, which the C library converts itself: to UTF-16 it would
    // load a module of its own for it at the first look at a code page.
    iconv_t toUcs4 = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);
    // GBK is two bytes a character above ASCII: its characters are looked up
    // in a table filled one lead byte at a time, as text needs them, because
    // a call into iconv costs more than a short name.
    bool doubleByte = false;
    std::array<std::unique_ptr<std::array<char16_t, 256>>, 256> table;
    const std::array<char16_t, 256> &row(unsigned char lead);
    ~Converter()
    {
        if (toUcs4 != reinterpret_cast<iconv_t>(-1))
            iconv_close(toUcs4);
        if (fromUtf8 != reinterpret_cast<iconv_t>(-1))
            iconv_close(fromUtf8);
    }
};

namespace {
// Converts from UTF-8; nothing when a character has no form in the target.
std::optional<QByteArray> encodeWith(iconv_t cd, const QByteArray &in)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    out.resize(in.size() * 2 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    size_t used = 0;
    while (srcLeft > 0) {
        char *dst = out.data() + used;
        size_t dstLeft = static_cast<size_t>(out.size()) - used;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = static_cast<size_t>(dst - out.data());
        if (r != static_cast<size_t>(-1))
            break;
        if (errno != E2BIG)
            return std::nullopt;
        out.resize(out.size() * 2);
    }
    out.resize(static_cast<qsizetype>(used));
    return out;
}
} // namespace
#endif

#ifndef _WIN32
const std::array<char16_t, 256> &CodePage::Converter::row(unsigned char lead)
{
    auto &r = table[lead];
    if (!r) {
        r = std::make_unique<std::array<char16_t, 256>>();
        for (int trail = 0; trail < 256; ++trail) {
            char in[2] = {char(lead), char(trail)};
            char32_t out[2] = {0, 0};
            char *src = in, *dst = reinterpret_cast<char *>(out);
            size_t srcLeft = 2, dstLeft = sizeof(out);
            iconv(toUcs4, nullptr, nullptr, nullptr, nullptr);
            // Only a pair that makes exactly one character of the BMP goes in
            // the table.
            const bool one = iconv(toUcs4, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) && srcLeft == 0 &&
                             dstLeft == sizeof(out) - sizeof(char32_t) && out[0] <= 0xFFFF;
            (*r)[size_t(trail)] = one ? char16_t(out[0]) : 0;
        }
    }
    return *r;
}
#endif

CodePage::CodePage(QString name, std::shared_ptr<Converter> conv)
    : m_name(std::move(name)), m_conv(std::move(conv))
{
}

std::optional<CodePage> CodePage::byName(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    if (isUtf8Name(name))
        return CodePage(name, nullptr);
    auto conv = std::make_shared<Converter>();
#ifdef _WIN32
    conv->cp = windowsCodePage(name);
    CPINFO info;
    if (conv->cp == 0 || !GetCPInfo(conv->cp, &info))
        return std::nullopt;
#else
    const QByteArray n = name.toLatin1();
    const char *ucs4 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UCS-4LE" : "UCS-4BE";
    conv->toUcs4 = iconv_open(ucs4, n.constData());
    conv->fromUtf8 = iconv_open(n.constData(), "UTF-8");
    if (conv->toUcs4 == reinterpret_cast<iconv_t>(-1) || conv->fromUtf8 == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    const QString upper = name.toUpper();
    conv->doubleByte = upper == QLatin1String("GBK") || upper == QLatin1String("CP936");
#endif
    CodePage cp(name, std::move(conv));
    if (!cp.suitable())
        return std::nullopt;
    return cp;
}

bool CodePage::suitable() const
{
    // Every ASCII byte stands for itself, both ways: the file's structure
    // ("[", "]", "=", line breaks) is read and written as bytes.
    QByteArray ascii;
    for (int c = 1; c < 0x80; ++c)
        ascii += char(c);
    if (decodeRaw(ascii) != QString::fromLatin1(ascii) || encodeRaw(QString::fromLatin1(ascii)) != ascii)
        return false;
    // No state carries from one character to the next: two characters encode
    // as each one does alone.
    const QString probes = QStringLiteral("中文é¥Я");
    for (int i = 0; i + 1 < probes.size(); ++i) {
        const auto a = encodeRaw(probes.mid(i, 1)), b = encodeRaw(probes.mid(i + 1, 1)),
                   ab = encodeRaw(probes.mid(i, 2));
        if (a && b && ab && *a + *b != *ab)
            return false;
    }
    return true;
}

QString CodePage::decode(QByteArrayView bytes) const
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), bytes.size());
    return decodeRaw(bytes);
}

QString CodePage::decodeRaw(QByteArrayView bytes) const
{
    if (!m_conv)
        return QString::fromUtf8(bytes);
#ifdef _WIN32
    // Bytes that form no character become U+FFFD one byte at a time, as
    // iconv's are on Linux, so that a file reads the same on both systems;
    // left to itself Windows (and Wine differently) swallows the byte after a
    // lone lead byte, a line break or "=" among them.
    const auto convert = [this](const char *src, int size, wchar_t *dst, int room) {
        return MultiByteToWideChar(m_conv->cp, MB_ERR_INVALID_CHARS, src, size, dst, room);
    };
    const int whole = convert(bytes.constData(), int(bytes.size()), nullptr, 0);
    if (whole > 0) {
        QString out(whole, Qt::Uninitialized);
        convert(bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t *>(out.data()), whole);
        return out;
    }
    QString out;
    out.reserve(bytes.size());
    const int longest = 4; // GB18030's four bytes
    for (qsizetype i = 0; i < bytes.size();) {
        wchar_t units[4];
        int length = 1, n = 0;
        for (; length <= longest && i + length <= bytes.size(); ++length) {
            n = convert(bytes.constData() + i, length, units, 4);
            if (n > 0)
                break;
        }
        if (n > 0) {
            out.append(reinterpret_cast<const QChar *>(units), n);
            i += length;
        } else {
            out.append(QChar(0xFFFD));
            ++i;
        }
    }
    return out;
#else
    if (m_conv->doubleByte) {
        QString out(bytes.size(), Qt::Uninitialized);
        char16_t *dst = reinterpret_cast<char16_t *>(out.data());
        const auto *src = reinterpret_cast<const unsigned char *>(bytes.constData());
        const qsizetype n = bytes.size();
        qsizetype i = 0;
        for (; i < n; ++i) {
            if (src[i] < 0x80) {
                *dst++ = src[i];
                continue;
            }
            const char16_t c = i + 1 < n ? m_conv->row(src[i])[src[i + 1]] : 0;
            if (!c)
                break; // not a plain pair: iconv decides
            *dst++ = c;
            ++i;
        }
        if (i == n) {
            out.truncate(qsizetype(dst - reinterpret_cast<char16_t *>(out.data())));
            return out;
        }
    }
    // Every character takes a byte at least: one for each is room enough.
    std::vector<char32_t> out(size_t(bytes.size()));
    iconv_t cd = m_conv->toUcs4;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *src = const_cast<char *>(bytes.constData());
    size_t srcLeft = size_t(bytes.size());
    char *dst = reinterpret_cast<char *>(out.data());
    size_t dstLeft = out.size() * sizeof(char32_t);
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == E2BIG || dstLeft < sizeof(char32_t))
            break;
        const char32_t replacement = 0xFFFD;
        std::memcpy(dst, &replacement, sizeof replacement);
        dst += sizeof replacement;
        dstLeft -= sizeof replacement;
        ++src; // skip the byte that is no character
        --srcLeft;
    }
    return QString::fromUcs4(out.data(), qsizetype((dst - reinterpret_cast<char *>(out.data())) / sizeof(char32_t)));
#endif
}

bool CodePage::canEncode(const QString &text) const { return isAscii(text) || encode(text).has_value(); }

std::optional<QByteArray> CodePage::encode(const QString &text) const
{
    if (isAscii(text))
        return text.toLatin1();
    auto out = encodeRaw(text);
    // A converter may put a look-alike in place of a character it lacks
    // ("¥" as "\" in Shift_JIS): only text that reads back as written counts.
    if (out && decodeRaw(*out) != text)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> CodePage::encodeRaw(const QString &text) const
{
    if (text.isEmpty())
        return QByteArray();
    if (!m_conv) {
        QStringEncoder enc(QStringEncoder::Utf8);
        QByteArray out = enc.encode(text);
        if (enc.hasError())
            return std::nullopt;
        return out;
    }
#ifdef _WIN32
    // GB18030 and UTF-8 take neither the best-fit flag nor the default
    // character; for them the read-back check in encode() does that work.
    const bool plain = m_conv->cp == 54936 || m_conv->cp == 65001;
    const DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *used = plain ? nullptr : &usedDefault;
    const auto *src = reinterpret_cast<const wchar_t *>(text.utf16());
    const int n = WideCharToMultiByte(m_conv->cp, flags, src, int(text.size()), nullptr, 0, nullptr, used);
    if (n <= 0)
        return std::nullopt;
    QByteArray out(n, Qt::Uninitialized);
    if (WideCharToMultiByte(m_conv->cp, flags, src, int(text.size()), out.data(), n, nullptr, used) != n ||
        usedDefault)
        return std::nullopt;
    return out;
#else
    QStringEncoder utf8(QStringEncoder::Utf8);
    const QByteArray in = utf8.encode(text);
    if (utf8.hasError())
        return std::nullopt;
    return encodeWith(m_conv->fromUtf8, in);
#endif
}
