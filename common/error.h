#pragma once

#include <QString>

#include <stdexcept>

namespace kestrin {

/// @brief The one failure type of the core. Its message is meant for the
/// user: it names the file (where there is one) and what went wrong.
class KestrinError : public std::runtime_error {
public:
    explicit KestrinError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    /// @brief The message as Unicode text, for message boxes and stderr.
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace kestrin
