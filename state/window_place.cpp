#include "state/window_place.h"

#include "common/atomic_file.h"
#include "common/regular_file.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <string>

namespace kestrin {

namespace {

using Json = nlohmann::ordered_json;

/// The integer under @p key of @p object, when it is one within @p least
/// and @p most.
std::optional<int> _whole_number(const Json& object, const char* key, int least, int most)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    const auto value = found->get<long long>();
    if (value < least || value > most)
        return std::nullopt;
    return int(value);
}

} // namespace

WindowPlaceStore::WindowPlaceStore(const QString& folder)
    : file_(folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("window.json")))
{
}

std::optional<WindowPlace> WindowPlaceStore::read() const
{
    if (file_.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> bytes;
    try {
        bytes = read_regular_file(file_, MOST_BYTES);
    } catch (const std::exception&) {
        return std::nullopt; // no regular file, too large, unreadable
    }
    // nlohmann would take a NUL byte for the end of the text.
    if (!bytes || bytes->contains('\0'))
        return std::nullopt;
    const Json json = Json::parse(bytes->toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt; // also what a parse error gives
    const std::optional<int> x = _whole_number(json, "x", -MOST_PIXELS, MOST_PIXELS);
    const std::optional<int> y = _whole_number(json, "y", -MOST_PIXELS, MOST_PIXELS);
    const std::optional<int> width = _whole_number(json, "width", 1, MOST_PIXELS);
    const std::optional<int> height = _whole_number(json, "height", 1, MOST_PIXELS);
    if (!x || !y || !width || !height)
        return std::nullopt;
    WindowPlace place{QRect(*x, *y, *width, *height), false};
    if (const auto maximised = json.find("maximised"); maximised != json.end() && maximised->is_boolean())
        place.maximised = maximised->get<bool>();
    return place;
}

void WindowPlaceStore::store(const WindowPlace& place) const
{
    if (file_.isEmpty() || !place.geometry.isValid())
        return;
    const Json json{{"x", place.geometry.x()},
                    {"y", place.geometry.y()},
                    {"width", place.geometry.width()},
                    {"height", place.geometry.height()},
                    {"maximised", place.maximised}};
    const std::string text = json.dump(2) + '\n';
    try {
        QDir().mkpath(QFileInfo(file_).absolutePath());
        // The writer replaces a regular file alone, and a link at the name
        // itself: a pipe or folder there makes it fail, and is left as it is.
        write_file_atomically(file_, QByteArrayView(text.data(), qsizetype(text.size())), LinkAtPath::replace);
    } catch (const std::exception&) {
        // Not kept: the window opens centred next time.
    }
}

} // namespace kestrin
