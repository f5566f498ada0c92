#pragma once

// Small conform inputs written in a line: events by clip name, and bin
// indexes keyed the way the bin reader keys them.

#include "common/text_rules.h"
#include "records/bin_index.h"
#include "records/edl_document.h"
#include "versioning/clip_names.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <string>
#include <vector>

namespace kestrin::test {

/// @brief @p text as UTF-8, for readable comparisons and traces.
inline std::string utf8(QStringView text)
{
    return text.toString().toStdString();
}

/// @brief An event "001" of @p clip_name on @p reel.
inline EdlClip event(const char16_t* clip_name, const char16_t* reel = u"REEL")
{
    EdlClip clip;
    clip.event = QStringLiteral("001");
    clip.reel = QString::fromUtf16(reel);
    clip.clip_name = QString::fromUtf16(clip_name);
    return clip;
}

/// @brief One event a name, in order.
inline std::vector<EdlClip> events(std::initializer_list<const char16_t*> clip_names)
{
    std::vector<EdlClip> list;
    for (const char16_t* name : clip_names)
        list.push_back(event(name));
    return list;
}

/// @brief A bin clip's name and tape.
struct NamedClip {
    NamedClip(const char16_t* clip_name, const char16_t* clip_tape = u"") : name(clip_name), tape(clip_tape) {}
    const char16_t* name;
    const char16_t* tape;
};

/// @brief A bin index keyed the way the bin reader keys it.
inline BinIndex bin(std::initializer_list<NamedClip> clips)
{
    BinIndex index;
    for (const NamedClip& clip : clips) {
        const QString name = QString::fromUtf16(clip.name);
        index.append(unicode_lower(get_base_name(name)), BinClip{name, QString::fromUtf16(clip.tape)});
    }
    return index;
}

} // namespace kestrin::test
