/*
 * Turns the bytes of an introduction file into display text, or supplies the built-in text when no
 * file is used. A leading signature selects UTF-8, UTF-16LE or UTF-16BE. Without one, the bytes go
 * through iconv from CP936 in chunks of 4096 output bytes, and each chunk is assembled by
 * fromUtf16. Whichever path decodes the text, uniformLineBreaks then rewrites its breaks as CR LF.
 */
#include "lookup/intro.h"

#include "core/error.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace lookup {

namespace {

const QString paragraph1 = QStringLiteral(
    "Morvalen之《Telvarin》是Morvalen系列之一，能检索的扫描版，共收录汉字5.7万左右。"
    "由《康熙字典》《汉语大字典》整合面成；可部首检索或拼音检索；点下面的页码可查看影印扫描版。\r\n");
const QString paragraph2 = QStringLiteral(
    "《Morvalen》古籍库：免费在线阅读与检索的中华古籍图书馆，收录经史子集各类典籍，欢迎访问。");

constexpr char16_t replacement = 0xFFFD;

// Pairs bytes into code units without checking surrogates, so 5 bytes give two code units plus one
// U+FFFD for the odd trailing byte; the reserve's +1 leaves room for that character.
QString fromUtf16(const char* data, qsizetype size, bool bigEndian) {
    QString text;
    text.reserve(size / 2 + 1);
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        text += QChar(bigEndian ? qFromBigEndian<quint16>(data + i) : qFromLittleEndian<quint16>(data + i));
    }
    if (size % 2) text += QChar(replacement);
    return text;
}

// Lets unique_ptr close the descriptor on every exit, including an exception thrown while
// appending text.
struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};

// The "ANSI code page" of the files this program meets: CP936. A byte sequence it can't decode
// becomes U+FFFD and decoding goes on.
QString fromCp936(const char* data, qsizetype size) {
    const iconv_t opened = iconv_open("UTF-16LE", "CP936");
    if (opened == iconv_t(-1))
        throw core::Error(QStringLiteral("No converter from code page 936: ") + QString::fromLocal8Bit(std::strerror(errno)));
    const std::unique_ptr<void, IconvCloser> cd(opened);
    QString text;
    QByteArray out(4096, Qt::Uninitialized);
    char* in = const_cast<char*>(data);
    size_t inLeft = size_t(size);
    while (inLeft > 0) {
        char* o = out.data();
        size_t outLeft = size_t(out.size());
        const size_t r = iconv(cd.get(), &in, &inLeft, &o, &outLeft);
        // Saved at once because the appends that follow may change errno before it is tested.
        const int error = errno;
        // iconv writes whatever it converted before it stops, so this output is kept in every
        // case, errors included.
        text += fromUtf16(out.constData(), out.size() - qsizetype(outLeft), false);
        // E2BIG only means the 4096-byte buffer filled; the loop goes round again with the input
        // that is left.
        if (r == size_t(-1) && error != E2BIG) {
            // EILSEQ: a byte no character starts with; EINVAL: a character cut off at the end.
            text += QChar(replacement);
            // Skips one byte and retries from the next, so each undecodable byte costs exactly one
            // U+FFFD.
            ++in;
            --inLeft;
        }
    }
    return text;
}

// Collapses CR LF, then rewrites any remaining lone CR or lone LF as CR LF, so "a\rb\n\r\n"
// becomes "a\r\nb\r\n\r\n"; the reserve allows room for one break in 32 to grow.
QString uniformLineBreaks(const QString& text) {
    QString result;
    result.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            result += QStringLiteral("\r\n");
        } else if (c == u'\n') {
            result += QStringLiteral("\r\n");
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

QString builtInIntroduction() { return paragraph1 + QStringLiteral("\r\n") + paragraph2 + QStringLiteral("\r\n"); }

QString decodeIntroduction(const QByteArray& bytes) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // QString::fromUtf8 would also drop a second signature, which belongs to the text.
        QStringDecoder utf8(QStringConverter::Utf8,
                            QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        text = utf8(QByteArrayView(data + 3, size - 3));
    } else if (bytes.startsWith("\xFF\xFE"))
        text = fromUtf16(data + 2, size - 2, false);
    else if (bytes.startsWith("\xFE\xFF"))
        text = fromUtf16(data + 2, size - 2, true);
    else
        text = fromCp936(data, size);
    // Runs after every branch, so UTF-16 and CP936 files get CR LF breaks just as UTF-8 files do.
    return uniformLineBreaks(text);
}

} // namespace lookup
