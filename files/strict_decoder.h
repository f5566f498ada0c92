#pragma once

// Decoding an input file's bytes strictly: the first byte sequence that is
// not valid in the encoding is a failure that says where, never a
// replacement character. The text is made ready as it comes: a leading
// byte-order mark goes, and CR LF and lone CR become LF (TextForm tells what
// was undone, for a writer that redoes it).

#include "common/error.h"
#include "common/text_form.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <iconv.h>

#include <cstddef>
#include <memory>
#include <type_traits>

namespace kestrin {

/// @brief Decodes @p bytes in @p encoding strictly ("ASCII" is read as UTF-8,
/// of which it is a part): an invalid sequence or an unknown encoding throws
/// a KestrinError whose message names @p file_path and the reason. A leading
/// byte-order mark is dropped; CR LF and lone CR become LF. With @p form,
/// what was undone is told there (TextForm), so that it can be redone.
QString decode_text(const QByteArray& bytes, const QString& encoding, const QString& file_path,
                    TextForm* form = nullptr);

/// @brief Two names for one decoding: UTF-8 under any of its names, ASCII
/// among them, or the same name in another case.
bool same_decoding(const QString& one, const QString& other);

/// @brief Bytes that are not valid in the encoding tried: the one failure
/// that a second guess of the encoding may mend.
class DecodeFailure : public KestrinError {
public:
    using KestrinError::KestrinError;
};

/// @brief Decodes a byte stream fed in pieces, strictly: the first invalid
/// sequence, or an incomplete one at the very end, is a failure naming the
/// file, the encoding and the byte offset. UTF-8 (and ASCII) goes through
/// our own check and Qt's converter, far quicker than iconv; every other
/// encoding through iconv.
class StrictDecoder {
public:
    /// @p first_bytes: the start of the input (enough to see a byte-order
    /// mark); @p capacity: room for this many code units at first.
    /// @p record_form: tell in form() what the normalising undid.
    /// @throws KestrinError when the encoding is not supported.
    StrictDecoder(const QString& encoding, const QString& path, QByteArrayView first_bytes, qsizetype capacity,
                  bool record_form = false);

    /// Feeds the next piece; @p last: no more follows.
    /// @throws DecodeFailure at the first invalid sequence.
    void feed(QByteArrayView chunk, bool last);

    /// What the normalising undid, once the last piece is fed (with
    /// record_form only).
    const TextForm& form() const noexcept { return form_; }

    /// The encoding, as messages name it.
    const QString& encoding() const noexcept { return encoding_; }

    /// The text decoded and not yet dropped.
    QStringView text() const noexcept { return QStringView(text_.constData(), written_); }

    /// Drops the first @p units code units of text().
    void drop_front(qsizetype units) noexcept;

    /// The decoded text, once the last piece is fed.
    QString take();

private:
    void _feed_utf8(QByteArrayView data, bool last);
    void _feed_iconv(QByteArrayView data, bool last);
    void _normalise(qsizetype from);
    void _line_ended(LineEnd end);
    void _ensure_room(qsizetype units);
    [[noreturn]] void _throw(const char* reason, qsizetype at) const;

    struct IconvCloser {
        void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
    };

    QString path_;
    QString encoding_; // as shown in messages
    bool utf8_;
    QStringDecoder utf8_decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> iconv_;
    QByteArray carry_;      // the start of a sequence that the previous piece cut off
    qsizetype offset_ = 0;  // input offset of the first byte not yet decoded
    QString text_;
    qsizetype written_ = 0; // code units
    bool at_start_ = true;  // no text decoded yet: a byte-order mark may come
    bool after_cr_ = false; // the last text normalised ended in a CR
    bool record_form_ = false;
    TextForm form_;
    std::size_t lines_ = 0; // line ends recorded in form_
};

} // namespace kestrin
