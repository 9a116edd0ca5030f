#pragma once
// The lines of a data file one by one, as views into its UTF-8 bytes.
#include <QByteArrayView>

#include <cstring>

namespace kelpo {

// A line ends at LF; a CR right before the LF belongs to the line end. Past
// the end, every read gives an empty line. Positions are counted from the
// start of the text.
class LineReader {
public:
    explicit LineReader(QByteArrayView text) : data_(text.data()), end_(text.size()) {}

    bool AtEnd() const { return pos_ >= end_; }
    // The number of the line read last, from 1.
    qint64 LineNumber() const { return lineNumber_; }
    // Where the line read last starts, and whether it ended with CR LF.
    qint64 LineStart() const { return lineStart_; }
    bool LineEndedWithCrLf() const { return crlf_; }

    QByteArrayView Next()
    {
        if (AtEnd())
            return {};
        ++lineNumber_;
        const char *at = data_ + pos_;
        const char *lf = static_cast<const char *>(std::memchr(at, '\n', size_t(end_ - pos_)));
        const char *end = lf ? lf : data_ + end_;
        crlf_ = lf && lf > at && lf[-1] == '\r';
        lineStart_ = pos_;
        pos_ = end - data_ + (lf ? 1 : 0);
        return QByteArrayView(at, end - crlf_ - at);
    }
    // The next line, without taking it.
    QByteArrayView Peek() const
    {
        LineReader ahead = *this;
        return ahead.Next();
    }
    // Only blanks and line ends are left.
    bool RestIsBlank() const
    {
        for (qint64 i = pos_; i < end_; ++i) {
            const char c = data_[i];
            if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
                return false;
        }
        return true;
    }

    // The bytes from `start` to `end`.
    QByteArrayView Span(qint64 start, qint64 end) const { return QByteArrayView(data_ + start, end - start); }

private:
    const char *data_ = nullptr;
    qint64 end_ = 0;
    qint64 pos_ = 0;  // the start of the next line
    qint64 lineNumber_ = 0;
    qint64 lineStart_ = 0;
    bool crlf_ = false;
};

}  // namespace kelpo
