#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The byte encoding of the game's profile files. The game writes them in the
// system's ANSI code page (GBK on Chinese Windows), so every read decodes and
// every write encodes through one of these; inside the program all text is
// Unicode.
class CodePage {
public:
    // Returns nothing when the platform does not know the code page, or when
    // it cannot hold a profile file: ASCII must stand for itself and no state
    // may carry from one character to the next (UTF-7, ISO-2022, UTF-16 are
    // refused).
    static std::optional<CodePage> byName(const QString &name);

    QString name() const { return m_name; }

    // Bytes that do not form a character decode as U+FFFD.
    QString decode(QByteArrayView bytes) const;
    // Nothing when a character has no representation in the code page, or
    // when the bytes would not read back as the same text.
    std::optional<QByteArray> encode(const QString &text) const;
    bool canEncode(const QString &text) const;

private:
    struct Converter;
    bool suitable() const;
    QString decodeRaw(QByteArrayView bytes) const;
    std::optional<QByteArray> encodeRaw(const QString &text) const;
    explicit CodePage(QString name, std::shared_ptr<Converter> conv);

    QString m_name;
    std::shared_ptr<Converter> m_conv;
};
