/*
 * Rows keeps every cell of a result in one byte buffer, with a kind and an end offset per cell in
 * row-major order, and decodes a single cell to text on demand. Result::toResultSet expands all of
 * it into one vector of texts per row.
 */
#include "data/connection.h"

#include "data/wtf8.h"

#include <QLocale>
#include <cstring>

#include <limits>
#include <new>

namespace data {

namespace {
QString hex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    QString out(qsizetype(n) * 2, Qt::Uninitialized);
    for (size_t i = 0; i < n; ++i) {
        out[qsizetype(2 * i)] = QLatin1Char(digits[p[i] >> 4]);
        out[qsizetype(2 * i + 1)] = QLatin1Char(digits[p[i] & 15]);
    }
    return out;
}
} // namespace

QString Rows::value(size_t row, int column) const {
    // Row-major index: with 3 columns, row 2 column 1 is cell 7, whose bytes run from ends_[6] to
    // ends_[7].
    const size_t i = row * size_t(columns_) + size_t(column);
    const uint32_t begin = i ? ends_[i - 1] : 0;
    const char* p = bytes_.data() + begin;
    const size_t n = ends_[i] - begin;
    switch (kinds_[i]) {
    case Null: return QString();
    case Text: return detail::fromWtf8(p, n);
    case Real: {
        double d;
        std::memcpy(&d, p, sizeof d);
        // The shortest digits that read back to the same double.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    // Two upper-case hex digits per byte.
    case Blob: return hex(reinterpret_cast<const unsigned char*>(p), n);
    }
    return QString();
}

std::vector<QString> Rows::row(size_t r) const {
    std::vector<QString> out;
    out.reserve(size_t(columns_));
    for (int c = 0; c < columns_; ++c) out.push_back(value(r, c));
    return out;
}

void Rows::addNull() { add(Null, nullptr, 0); }
void Rows::addText(const char* wtf8, size_t n) { add(Text, wtf8, n); }
void Rows::addReal(double value) { add(Real, &value, sizeof value); }
void Rows::addBlob(const void* bytes, size_t n) { add(Blob, bytes, n); }

void Rows::add(Kind kind, const void* bytes, size_t n) {
    // Offsets are 32-bit, so a result whose bytes would pass that limit throws bad_alloc before
    // anything is appended.
    if (n > std::numeric_limits<uint32_t>::max() - bytes_.size()) throw std::bad_alloc();
    // A null cell adds no bytes; its end equals the previous one.
    if (n) bytes_.append(static_cast<const char*>(bytes), n);
    kinds_.push_back(kind);
    ends_.push_back(uint32_t(bytes_.size()));
}

ResultSet Result::toResultSet() const {
    ResultSet out;
    out.columns = columns;
    out.rows.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) out.rows.push_back(rows.row(r));
    return out;
}

} // namespace data
